#include "updater/appimage_replace.hpp"

#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "shell/core/install_guard.hpp"
#include "test_support.hpp"
#include "updater/gzip_inflate.hpp"
#include "updater/update_install.hpp"

namespace {

using namespace zarvo;
using namespace zarvo_test;

// GoogleTest builds a new fixture object for each test, so changes to env_ or to the files do not
// carry over to the next one.
class AppImageReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_ = dir_.path() / "tmp");
    fs::create_directories(cache_ = dir_.path() / "cache");
    fs::create_directories(app_dir_ = dir_.path() / "apps");
    target_ = app_dir_ / "Ferrowind.AppImage";
    write_file(target_, old_);
    // 0751 is chosen to be recognisable: a newly created file gets no execute bits by default, and
    // 0755 is what the archive entries often carry. Finding 0751 afterwards shows that the old
    // file's bits were taken over.
    fs::permissions(target_, static_cast<fs::perms>(0751));
    env_ = {{"TMPDIR", tmp_.string()}, {"XDG_CACHE_HOME", cache_.string()}, {"HOME", dir_.path().string()}};
  }
  // Tests that redirect a directory change env_ first and build the options afterwards; keep that
  // order, since the lookup is made from the map as it stands at this call.
  ReplaceOptions options() const {
    ReplaceOptions o;
    o.env = env_lookup(env_);
    return o;
  }
  // EXPECT is used because ASSERT needs a function returning void. When stat fails the zeroed
  // struct yields mode 0. The mask 07777 keeps the set-id and sticky bits, so a leftover 04000
  // would show up in a comparison.
  unsigned mode_of(const fs::path& p) const {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  std::string content_of(const fs::path& p) const {
    auto b = read_file(p);
    return {b.begin(), b.end()};
  }
  // Looks in all three directories, because which one holds the working folder depends on the
  // devices involved.
  void expect_no_working_dirs() const {
    for (const auto& d : {tmp_, cache_, app_dir_})
      EXPECT_TRUE(names_with_prefix(d, "zarvo_current_app").empty()) << d;
  }
  // Holds only if the target had old_ and 0751 right before the call; after a successful
  // replacement restore both, or this fails for the wrong reason.
  void expect_unchanged() const {
    EXPECT_EQ(content_of(target_), old_);
    EXPECT_EQ(mode_of(target_), 0751u);
    expect_no_working_dirs();
  }

  TempDir dir_;
  fs::path tmp_, cache_, app_dir_, target_;
  std::map<std::string, std::string> env_;
  std::string old_ = "old AppImage bytes";
};

TEST_F(AppImageReplace, PlainPackageTakesTheOldBits) {
  auto r = replace_appimage(target_, bytes_of("new AppImage bytes"), options());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(content_of(target_), "new AppImage bytes");
  EXPECT_EQ(mode_of(target_), 0751u);
  expect_no_working_dirs();
  // The target is the sole entry, so neither a backup nor a half-written file stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(app_dir_), fs::directory_iterator()), 1);
}

TEST_F(AppImageReplace, WorkingDirIsOwnerOnlyOnTheTargetsDevice) {
  std::vector<ReplaceStep> steps;
  auto o = options();
  o.on_step = [&](ReplaceStep step) {
    steps.push_back(step);
    if (step == ReplaceStep::working_dir_made) {
      auto made = names_with_prefix(tmp_, "zarvo_current_app");
      // A failing ASSERT here leaves just the lambda, which protects made[0]; the replacement
      // itself goes on.
      ASSERT_EQ(made.size(), 1u);
      EXPECT_EQ(made[0].size(), std::string("zarvo_current_app").size() + 6);
      EXPECT_EQ(mode_of(tmp_ / made[0]), 0700u);
    }
  };
  ASSERT_TRUE(replace_appimage(target_, bytes_of("new"), o));
  // The order matters for a crash: the new file's data is synced before the rename makes it
  // visible, and the directory is synced after it so that the rename itself lasts.
  EXPECT_EQ(steps, (std::vector<ReplaceStep>{ReplaceStep::working_dir_made, ReplaceStep::new_file_written,
                                             ReplaceStep::new_file_synced, ReplaceStep::renamed,
                                             ReplaceStep::dir_synced}));
}

// A umask that takes the owner's own bits must not leave a working folder
// the package cannot be written into.
TEST_F(AppImageReplace, WorkingDirIsOwnerWritableUnderAnyUmask) {
  // With this umask a plain mkdir of mode 0700 gives 0700 & ~0277 = 0500, a folder its owner
  // cannot write into. The umask belongs to the whole process, so the callback merely records the
  // mode, and no assertion may return before the old umask is back.
  mode_t old_mask = ::umask(0277);
  unsigned dir_mode = 0;
  auto o = options();
  o.on_step = [&](ReplaceStep step) {
    if (step != ReplaceStep::working_dir_made) return;
    auto made = names_with_prefix(tmp_, "zarvo_current_app");
    if (made.size() == 1) dir_mode = mode_of(tmp_ / made[0]);
  };
  auto r = replace_appimage(target_, bytes_of("new"), o);
  ::umask(old_mask);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(dir_mode, 0700u);
  EXPECT_EQ(content_of(target_), "new");
  EXPECT_EQ(mode_of(target_), 0751u);
  expect_no_working_dirs();
}

TEST_F(AppImageReplace, ArchiveGivesTheFirstRegularAppImageEntryWithItsBits) {
  // Each entry before the expected one fails in a different way: wrong name, a directory, a
  // symlink, and a name that is nothing but the suffix. The later Second.AppImage shows that the
  // first match wins, not the last.
  auto package = make_tar_gz({
      TarEntry::file("README", "read me", 0644),
      TarEntry::directory("bin"),
      TarEntry::symlink("bin/Link.AppImage", "/etc/passwd"),
      TarEntry::file("bin/.AppImage", "hidden", 0755),
      TarEntry::file("../../escape/First.AppImage", "first entry", 0700),
      TarEntry::file("Second.AppImage", "second entry", 0755),
  });
  auto r = replace_appimage(target_, package, options());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(content_of(target_), "first entry");
  // Unlike a plain package, an archive brings its own bits: 0700 comes from the entry and the old
  // 0751 is dropped.
  EXPECT_EQ(mode_of(target_), 0700u);
  // Written to the target path only, never by the entry's own path.
  EXPECT_FALSE(fs::exists(dir_.path() / "escape"));
  EXPECT_FALSE(fs::exists(app_dir_ / "First.AppImage"));
  expect_no_working_dirs();
}

TEST_F(AppImageReplace, ArchiveWithoutAppImageLeavesTheOldFile) {
  const std::vector<std::uint8_t> packages[] = {
      make_tar_gz({TarEntry::file("Ferrowind.appimage", "wrong case", 0755), TarEntry::file("notes.txt", "x", 0644)}),
      // Compressed, but no tar archive: nothing in it is an entry.
      gzip_of("just some compressed text, no archive"),
      gzip_of(""),
  };
  for (const auto& package : packages) {
    auto r = replace_appimage(target_, package, options());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "binary for the current target not found in the archive");
    expect_unchanged();
  }
}

// The expected modes equal the entry's bits masked with 0755: 06777 gives 0755, 02711 gives 0711
// and 0666 gives 0644. Nothing is added either, so 0500 stays without owner write.
TEST_F(AppImageReplace, EntryBitsLoseSetIdAndWriteForOthers) {
  struct Case {
    unsigned entry, installed;
  } cases[] = {{06777, 0755}, {04755, 0755}, {02711, 0711}, {01700, 0700}, {0666, 0644}, {0500, 0500}};
  for (const auto& c : cases) {
    auto package = make_tar_gz({TarEntry::file("Ferrowind.AppImage", "new", c.entry)});
    auto r = replace_appimage(target_, package, options());
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(mode_of(target_), c.installed) << std::oct << c.entry;
  }
}

TEST_F(AppImageReplace, SparseEntryCountsItsApparentSizeAgainstTheLimit) {
  // 2 << 40 bytes is 2 TiB described by fewer than 200 compressed bytes, so a limit on the
  // package's own size would not catch it.
  constexpr std::uint64_t two_tib = std::uint64_t{2} << 40;
  auto huge = make_sparse_tar_gz("Ferrowind.AppImage", two_tib);
  EXPECT_LT(huge.size(), 200u);
  auto refused = replace_appimage(target_, huge, options());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "the archive entry is larger than the limit of " +
                                         std::to_string(updater_max_package_bytes) + " bytes");
  expect_unchanged();

  // Holes and all, right up to the limit.
  constexpr std::uint64_t size = 1 << 20;
  auto o = options();
  // The limit is inclusive: an entry of 1048576 bytes is refused at 1048575 and accepted at
  // 1048576.
  o.max_entry_bytes = size - 1;
  EXPECT_FALSE(replace_appimage(target_, make_sparse_tar_gz("Ferrowind.AppImage", size), o));
  expect_unchanged();
  o.max_entry_bytes = size;
  auto r = replace_appimage(target_, make_sparse_tar_gz("Ferrowind.AppImage", size), o);
  ASSERT_TRUE(r) << r.error().message;
  // The hole must read back as zeros: 1048064 of them, followed by the 512 stored bytes.
  EXPECT_EQ(content_of(target_), std::string(size - 512, '\0') + std::string(512, 'x'));
}

// The entry comes first, the damage at the end: the archive is read to its end.
TEST_F(AppImageReplace, DamagedGzipTrailerLeavesTheOldFile) {
  const auto good = make_tar_gz({TarEntry::file("Ferrowind.AppImage", std::string(100000, 'n'), 0755),
                                 TarEntry::file("notes.txt", "later", 0644)});
  // The undamaged package has to install first, otherwise the failures below could have another
  // cause. It leaves new content with mode 0755, hence the reset that follows.
  ASSERT_TRUE(replace_appimage(target_, good, options()));
  write_file(target_, old_);
  fs::permissions(target_, static_cast<fs::perms>(0751));

  // A gzip stream ends in eight bytes, a four-byte checksum and then a four-byte length. Flipping
  // a bit at size - 8 therefore hits the checksum, at size - 1 the length, and cutting four bytes
  // removes the length altogether.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* error;
  } cases[] = {
      {"checksum", [](auto& b) { b[b.size() - 8] ^= 1; }, "incorrect data check"},
      {"length", [](auto& b) { b[b.size() - 1] ^= 1; }, "incorrect length check"},
      {"cut trailer", [](auto& b) { b.resize(b.size() - 4); }, "unexpected end of the gzip stream"},
  };
  for (const auto& c : cases) {
    // The damage is done in place, so each case works on its own copy.
    auto package = good;
    c.damage(package);
    auto r = replace_appimage(target_, package, options());
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().message, c.error) << c.what;
    expect_unchanged();
  }
}

TEST_F(AppImageReplace, ConcatenatedGzipMembersAreOneArchive) {
  auto whole = make_tar_gz({TarEntry::file("Ferrowind.AppImage", "joined", 0755)});
  // The tar stream split across two members.
  GzipInflater inflater(whole);
  std::string tar;
  // An empty piece marks the end of the stream; an error ends the loop as well.
  for (auto piece = inflater.next(); piece && !piece->empty(); piece = inflater.next())
    tar.append(piece->begin(), piece->end());
  // 700 is no multiple of tar's 512-byte block, so the cut falls inside a block (512 + 188) and
  // the reader has to carry a partial block from one member into the next.
  auto package = gzip_of(std::string_view(tar).substr(0, 700));
  auto second = gzip_of(std::string_view(tar).substr(700));
  package.insert(package.end(), second.begin(), second.end());
  auto r = replace_appimage(target_, package, options());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(content_of(target_), "joined");
}

TEST_F(AppImageReplace, CacheDirIsUsedWhenTmpIsOnAnotherDevice) {
  struct stat shm{}, here{};
  ASSERT_EQ(::stat("/dev/shm", &shm), 0);
  ASSERT_EQ(::stat(target_.c_str(), &here), 0);
  // A rename cannot cross file systems, which is why the device decides where the working folder
  // goes. Without a second file system there is nothing to test here.
  if (shm.st_dev == here.st_dev) GTEST_SKIP() << "/dev/shm is on the target's file system here";
  env_["TMPDIR"] = "/dev/shm";
  auto o = options();
  bool seen_in_cache = false;
  o.on_step = [&](ReplaceStep step) {
    if (step == ReplaceStep::working_dir_made) seen_in_cache = names_with_prefix(cache_, "zarvo_current_app").size() == 1;
  };
  ASSERT_TRUE(replace_appimage(target_, bytes_of("via cache"), o));
  EXPECT_TRUE(seen_in_cache);
  EXPECT_TRUE(names_with_prefix("/dev/shm", "zarvo_current_app").empty());
  EXPECT_EQ(content_of(target_), "via cache");

  // A cache directory that does not exist ends the installation; the
  // AppImage's own directory is not tried.
  write_file(target_, old_);
  fs::permissions(target_, static_cast<fs::perms>(0751));
  env_["XDG_CACHE_HOME"] = (dir_.path() / "missing").string();
  auto r = replace_appimage(target_, bytes_of("never"), options());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
  expect_unchanged();
}

TEST_F(AppImageReplace, WriteFailureLeavesTheOldFile) {
  // A file-size limit makes the write fail as a full disk would.
  struct sigaction ignore{}, previous{};
  // By default SIGXFSZ ends the process; once it is ignored, the write returns an error that the
  // code under test can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Lowering just the soft limit allows it to be raised again without privileges. 1024 bytes is
  // less than the 8192-byte package, so the write cannot complete.
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  auto r = replace_appimage(target_, std::vector<std::uint8_t>(8192, 'n'), options());
  // Limit and signal handling apply to the whole process, so both are restored before the first
  // ASSERT can leave the test.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &previous, nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "File too large (os error 27)");
  expect_unchanged();
}

TEST_F(AppImageReplace, MissingOrUnreplaceableTarget) {
  auto missing = replace_appimage(app_dir_ / "absent.AppImage", bytes_of("x"), options());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");

  // A file cannot be renamed over a directory; the file inside proves that the directory was not
  // emptied or removed to make room.
  fs::create_directories(app_dir_ / "adir");
  write_file(app_dir_ / "adir" / "inside", std::string("keep"));
  auto dir_target = replace_appimage(app_dir_ / "adir", bytes_of("x"), options());
  ASSERT_FALSE(dir_target);
  EXPECT_EQ(dir_target.error().message, "Is a directory (os error 21)");
  EXPECT_TRUE(fs::exists(app_dir_ / "adir" / "inside"));
  expect_unchanged();
}

TEST_F(AppImageReplace, PackageKindMarkerChoosesTheMethod) {
  UpdateCandidate candidate;
  candidate.install_path = target_.string();
  // These packages do not fit the kind their marker names. The first stops one byte short: eight
  // bytes of archive header plus the 13 of "debian-binary" would make 21. The last differs from
  // the one before it in its first four bytes alone and is refused all the same.
  struct Case {
    const char* marker;
    std::vector<std::uint8_t> package;
  } refused[] = {
      {"__ZARVO_BUNDLE_TYPE_VAR_DEB", bytes_of("!<arch>\ndebian-binar")},  // 20 bytes: too short
      {"__ZARVO_BUNDLE_TYPE_VAR_DEB", bytes_of("not a debian archive at all")},
      {"__ZARVO_BUNDLE_TYPE_VAR_RPM", std::vector<std::uint8_t>(96, 0)},
      {"__ZARVO_BUNDLE_TYPE_VAR_RPM", [] {
         std::vector<std::uint8_t> p(96, 0);
         p[0] = 0xED, p[1] = 0xAB, p[2] = 0xEE, p[3] = 0xDB;
         return p;
       }()},
  };
  for (const auto& c : refused) {
    auto r = install_update(candidate, c.package, nullptr, options(), c.marker);
    ASSERT_FALSE(r) << c.marker;
    EXPECT_EQ(r.error().message, "invalid updater binary format");
    // The prefix is shorter than that of the AppImage working folder, so leftovers under other
    // zarvo_ names are found too.
    EXPECT_TRUE(names_with_prefix(tmp_, "zarvo_").empty());
  }
  // Any other marker, and one of another length, replaces the AppImage.
  for (const char* marker : {"__ZARVO_BUNDLE_TYPE_VAR_MSI", "__ZARVO_BUNDLE_TYPE_VAR_XYZ", "__ZARVO_BUNDLE_TYPE_VAR_DEBX"}) {
    write_file(target_, old_);
    // The marker is part of the package text, so the content check cannot be satisfied by the
    // previous round's file.
    auto r = install_update(candidate, bytes_of(std::string("new for ") + marker), nullptr, options(), marker);
    ASSERT_TRUE(r) << marker << ": " << r.error().message;
    EXPECT_EQ(content_of(target_), std::string("new for ") + marker);
  }
}

TEST_F(AppImageReplace, TheEndOfTheRunWaitsForAReplacementUnderWay) {
  InstallGuard guard;
  UpdateCandidate candidate;
  candidate.install_path = target_.string();
  std::atomic<bool> finished{false}, waiter_returned_early{false};
  std::thread waiter;
  auto o = options();
  o.on_step = [&](ReplaceStep step) {
    if (step != ReplaceStep::working_dir_made) return;
    // Closing the guard needs a thread of its own: this callback runs inside the installation that
    // close_and_wait waits for, so calling it here directly would wait for itself.
    waiter = std::thread([&] {
      guard.close_and_wait();
      if (!finished.load()) waiter_returned_early = true;
    });
    // Give the waiter every chance to return too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  auto r = install_update(candidate, bytes_of("guarded"), &guard, o, "__ZARVO_BUNDLE_TYPE_VAR_APP");
  finished = true;
  waiter.join();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_FALSE(waiter_returned_early);
  // Once the run is ending no replacement starts.
  write_file(target_, old_);
  // The guard stays closed after close_and_wait. Candidate and marker are those of the successful
  // call above, so the guard is what refuses this one.
  auto late = install_update(candidate, bytes_of("late"), &guard, options(), "__ZARVO_BUNDLE_TYPE_VAR_APP");
  ASSERT_FALSE(late);
  EXPECT_EQ(content_of(target_), old_);
}

TEST(PackageKindMarker, ThisBuildIsAnAppImage) {
  EXPECT_EQ(package_kind_marker(), "__ZARVO_BUNDLE_TYPE_VAR_APP");
  EXPECT_EQ(read_package_kind(), PackageKind::appimage);
  EXPECT_EQ(package_kind_from_marker("__ZARVO_BUNDLE_TYPE_VAR_NSS"), PackageKind::nsis);
  EXPECT_EQ(package_kind_from_marker("__ZARVO_BUNDLE_TYPE_VAR_RPM"), PackageKind::rpm);
  // A marker must match in full length and in case; one letter short or in lower case it names no
  // kind. That is no error for install_update, which replaces the AppImage on a marker it does not
  // know, as tested above.
  EXPECT_EQ(package_kind_from_marker("__ZARVO_BUNDLE_TYPE_VAR_AP"), std::nullopt);
  EXPECT_EQ(package_kind_from_marker("__ZARVO_BUNDLE_TYPE_VAR_app"), std::nullopt);
}

}  // namespace

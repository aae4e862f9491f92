#include "bridge/events/event_target.hpp"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

using nlohmann::json;

struct FormCase {
  ListenerTarget target;
  const char* json_text;
};

class TargetJsonForm : public ::testing::TestWithParam<FormCase> {};

// Comparing the dumped text also pins key order and spacing: kind comes before label, with no
// blanks. The ASSERT guards the dereference after it.
TEST_P(TargetJsonForm, WritesAndReadsBack) {
  const auto& c = GetParam();
  EXPECT_EQ(target_to_json(c.target).dump(), c.json_text);
  auto read = target_from_json(json::parse(c.json_text));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    TargetKinds, TargetJsonForm,
    ::testing::Values(FormCase{ListenerTarget::any(), R"({"kind":"Any"})"},
                      FormCase{ListenerTarget::any_label("main"), R"({"kind":"AnyLabel","label":"main"})"},
                      FormCase{ListenerTarget::app(), R"({"kind":"App"})"},
                      FormCase{ListenerTarget::window("main"), R"({"kind":"Window","label":"main"})"},
                      FormCase{ListenerTarget::webview("view"), R"({"kind":"Webview","label":"view"})"},
                      FormCase{ListenerTarget::webview_window("w"), R"({"kind":"WebviewWindow","label":"w"})"}));

// A label on App is dropped, not kept, or the result would differ from app().
TEST(TargetJsonRead, IgnoresLabelOfUnlabelledKindAndExtraKeys) {
  auto read = target_from_json(json::parse(R"({"kind":"App","label":"x","more":1})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, ListenerTarget::app());
}

struct BadCase {
  const char* json_text;
  const char* reason;
};

class TargetJsonRefused : public ::testing::TestWithParam<BadCase> {};

// The inputs are all well-formed JSON, so parse succeeds and the refusal comes from
// target_from_json.
TEST_P(TargetJsonRefused, GivesTheReadersReason) {
  auto read = target_from_json(json::parse(GetParam().json_text));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), GetParam().reason);
}

// Kinds are case-sensitive, so "any" is unknown. A label that is null counts as a wrong type,
// while an absent one is a missing field. Wrong types inside the object carry the field name in
// front.
INSTANTIATE_TEST_SUITE_P(
    TargetForms, TargetJsonRefused,
    ::testing::Values(
        BadCase{R"("Any")", "invalid type: string \"Any\", expected a listener target object"},
        BadCase{R"({})", "missing field `kind`"},
        BadCase{R"({"kind":3})", "`kind`: invalid type: integer `3`, expected a string"},
        BadCase{R"({"kind":"any"})",
                "unknown listener target kind `any`, expected one of `Any`, `AnyLabel`, `App`, `Window`, "
                "`Webview`, `WebviewWindow`"},
        BadCase{R"({"kind":"Window"})", "missing field `label`"},
        BadCase{R"({"kind":"Webview","label":null})", "`label`: invalid type: null, expected a string"}));

}  // namespace
}  // namespace zarvo

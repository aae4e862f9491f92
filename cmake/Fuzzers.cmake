# libFuzzer harnesses (tests/fuzz), built only on request and with clang:
# every library of the tree is then instrumented for the fuzzer and built with
# AddressSanitizer and UndefinedBehaviorSanitizer.  None is part of the tests.
option(FERROWIND_FUZZERS "Build the libFuzzer harnesses in tests/fuzz (clang only)" OFF)
if(NOT FERROWIND_FUZZERS)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "FERROWIND_FUZZERS needs clang, for example -DCMAKE_CXX_COMPILER=clang++-16")
endif()
# libstdc++ 12 offers <expected> only when the compiler announces C++20
# concepts at their final value, which clang 16 does not yet.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-U__cpp_concepts;-D__cpp_concepts=202002L>")
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# The built-in TAR reader and its streams, over fixtures in fixtures/tar.
kesran_add_test(reader_tar_test reader_tar_test.cpp)
set_property(TEST reader_tar_test APPEND PROPERTY ENVIRONMENT TZ=Asia/Tokyo)
kesran_add_test(stream_test stream_test.cpp)

# Every built-in reader under libFuzzer, built natively with clang (not a
# target of this build, so it runs on the build machine, not under Wine):
# once, in the 32-bit build, for the 64-bit build's would fuzz the same code.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_test(NAME fuzz_readers COMMAND sh ${CMAKE_SOURCE_DIR}/tests/fuzz/run-fuzz ${CMAKE_BINARY_DIR}/fuzz 60)
    set_tests_properties(fuzz_readers PROPERTIES TIMEOUT 240)
endif()

# The LZMA decoders and the xz stream, over fixtures in fixtures/xz.
kesran_add_test(lzma_test lzma_test.cpp)

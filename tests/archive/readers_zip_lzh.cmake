# The built-in ZIP and LZH readers, over fixtures in fixtures/zip and fixtures/lzh.
kesran_add_test(reader_zip_test reader_zip_test.cpp)
kesran_add_test(reader_lzh_test reader_lzh_test.cpp)
# Level 2 headers hold UTC; the expected local times are those of Tokyo.
set_property(TEST reader_lzh_test APPEND PROPERTY ENVIRONMENT TZ=Asia/Tokyo)

# The built-in 7z reader, over fixtures in fixtures/7z.
kesran_add_test(reader_7z_test reader_7z_test.cpp)

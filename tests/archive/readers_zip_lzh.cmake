# The built-in ZIP, LZH, 7z, CAB, ISO and RAR readers, over fixtures in fixtures/<kind>.
kesran_add_test(reader_zip_test reader_zip_test.cpp)
# Extended timestamps hold UTC; the expected local times are those of Tokyo.
set_property(TEST reader_zip_test APPEND PROPERTY ENVIRONMENT TZ=Asia/Tokyo)
kesran_add_test(reader_lzh_test reader_lzh_test.cpp)
# Level 2 headers hold UTC; the expected local times are those of Tokyo.
set_property(TEST reader_lzh_test APPEND PROPERTY ENVIRONMENT TZ=Asia/Tokyo)

# The built-in 7z reader, over fixtures in fixtures/7z.
kesran_add_test(reader_7z_test reader_7z_test.cpp)

# The built-in CAB reader, over fixtures in fixtures/cab.
kesran_add_test(reader_cab_test reader_cab_test.cpp)

# The built-in ISO 9660 reader, over fixtures in fixtures/iso.
kesran_add_test(reader_iso_test reader_iso_test.cpp)

# The built-in RAR reader, over fixtures in fixtures/rar.
kesran_add_test(reader_rar_test reader_rar_test.cpp)
# RAR 5 times are UTC; the expected local times are those of Tokyo.
set_property(TEST reader_rar_test APPEND PROPERTY ENVIRONMENT TZ=Asia/Tokyo)

# Build helpers shared by the whole tree.

find_program(M68K_AS m68k-linux-gnu-as)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy)
find_program(Z80_AS z80asm)

# tavril_add_m68k_binary(<name> <source.s> [INCLUDES dir...])
# Assembles a 68000 program into a flat big-endian binary at
# ${CMAKE_CURRENT_BINARY_DIR}/<name>.bin and adds the custom target <name>_bin.
function(tavril_add_m68k_binary name source)
  cmake_parse_arguments(ARG "" "" "INCLUDES;DEPENDS" ${ARGN})
  if(NOT M68K_AS OR NOT M68K_OBJCOPY)
    message(FATAL_ERROR "m68k-linux-gnu-as not found: run scripts/setup.sh")
  endif()
  get_filename_component(src "${source}" ABSOLUTE)
  set(obj "${CMAKE_CURRENT_BINARY_DIR}/${name}.o")
  set(bin "${CMAKE_CURRENT_BINARY_DIR}/${name}.bin")
  set(incs "")
  foreach(d ${ARG_INCLUDES})
    get_filename_component(ad "${d}" ABSOLUTE)
    list(APPEND incs "-I${ad}")
  endforeach()
  add_custom_command(OUTPUT "${bin}"
    COMMAND ${M68K_AS} -m68000 --register-prefix-optional ${incs} -o "${obj}" "${src}"
    COMMAND ${M68K_OBJCOPY} -O binary "${obj}" "${bin}"
    DEPENDS "${src}" ${ARG_DEPENDS}
    COMMENT "Assembling 68000 program ${name}"
    VERBATIM)
  add_custom_target(${name}_bin DEPENDS "${bin}")
  set(${name}_BIN "${bin}" PARENT_SCOPE)
endfunction()

# tavril_add_z80_binary(<name> <source.asm> [INCLUDES dir...] [DEPENDS file...])
# Assembles a Z80 program into ${CMAKE_CURRENT_BINARY_DIR}/<name>.bin and adds <name>_bin.
function(tavril_add_z80_binary name source)
  cmake_parse_arguments(ARG "" "" "INCLUDES;DEPENDS" ${ARGN})
  if(NOT Z80_AS)
    message(FATAL_ERROR "z80asm not found: run scripts/setup.sh")
  endif()
  get_filename_component(src "${source}" ABSOLUTE)
  get_filename_component(srcdir "${src}" DIRECTORY)
  set(bin "${CMAKE_CURRENT_BINARY_DIR}/${name}.bin")
  set(incs -I "${srcdir}")
  foreach(d ${ARG_INCLUDES})
    get_filename_component(ad "${d}" ABSOLUTE)
    list(APPEND incs -I "${ad}")
  endforeach()
  add_custom_command(OUTPUT "${bin}"
    COMMAND ${Z80_AS} ${incs} -o "${bin}" "${src}"
    DEPENDS "${src}" ${ARG_DEPENDS}
    COMMENT "Assembling Z80 program ${name}"
    VERBATIM)
  add_custom_target(${name}_bin DEPENDS "${bin}")
  set(${name}_BIN "${bin}" PARENT_SCOPE)
endfunction()

# tavril_add_test(<name> SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable, registered test by test with CTest.
function(tavril_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    TAVRIL_SHARED_FIXTURES="${TAVRIL_SHARED_FIXTURES}"
    TAVRIL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TAVRIL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  # The labels are set after discovery: a list cannot pass through discovery's PROPERTIES.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  # SERIAL: the tests keep real time (a sound device, pacing), so they run alone.
  if(ARG_LABELS OR ARG_SERIAL)
    set(properties "")
    if(ARG_LABELS)
      string(APPEND properties " LABELS \"${ARG_LABELS}\"")
    endif()
    if(ARG_SERIAL)
      string(APPEND properties " RUN_SERIAL TRUE")
    endif()
    set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_script}"
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
  endif()
endfunction()

# Adds every immediate subdirectory that has a CMakeLists.txt, in name order.
macro(tavril_add_subdirectories)
  file(GLOB _tavril_children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _tavril_children)
  foreach(_child ${_tavril_children})
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${_child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt")
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# tavril_add_fuzzer(<name> SOURCES ... LIBS ... [SECONDS n])
# A libFuzzer target, built only when TAVRIL_FUZZ is on; CTest runs it for a
# bounded time under the label "fuzz", starting from the seed inputs in
# fixtures/fuzz/<name>/ (written by tools/fuzz/make_fuzz_seeds) when there
# are any. What the run finds goes to <name>_corpus in the build folder, so
# the seeds in the source tree stay as they are.
function(tavril_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT TAVRIL_FUZZ)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 30)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
  file(MAKE_DIRECTORY "${corpus}")
  set(seeds "${CMAKE_SOURCE_DIR}/fixtures/fuzz/${name}")
  if(NOT EXISTS "${seeds}")
    set(seeds "")
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 "${corpus}" ${seeds})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# tavril_add_rom_set(<target> DIR <folder> BIOS <bin> CART <bin> Z80 <bin>
#                    [ADPCM <file>] DEPENDS <targets...> [COMMENT <text>])
# Writes the ten region files of a ROM set "brkvey" into <folder> with our
# generator (fixtures/demo/make_demo_romset.cpp) from the assembled programs,
# and adds the target <target> that builds them.
function(tavril_add_rom_set target)
  cmake_parse_arguments(ARG "" "DIR;BIOS;CART;Z80;ADPCM;COMMENT" "DEPENDS" ${ARGN})
  set(regions bios_m68k bios_sfix zoom_table game_m68k game_z80 game_sfix tiles adpcm spr_usage gfix_usage)
  set(outputs "")
  foreach(r ${regions})
    list(APPEND outputs "${ARG_DIR}/brkvey_${r}")
  endforeach()
  set(adpcm_args "")
  if(ARG_ADPCM)
    set(adpcm_args "${ARG_ADPCM}")
  endif()
  if(NOT ARG_COMMENT)
    set(ARG_COMMENT "Writing the ROM set ${target}")
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ARG_DIR}"
    COMMAND make_demo_romset "${ARG_DIR}" "${ARG_BIOS}" "${ARG_CART}" "${ARG_Z80}" ${adpcm_args}
    DEPENDS make_demo_romset "${ARG_BIOS}" "${ARG_CART}" "${ARG_Z80}" ${adpcm_args} ${ARG_DEPENDS}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

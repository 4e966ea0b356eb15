# zavr_nasm(<target> SOURCE <file.asm> OUTPUT <file.bin> [INCLUDES <dir>...])
# Assembles a flat binary (nasm -f bin) into the current binary directory; <target> builds it.
# Other folders use it after include(${CMAKE_SOURCE_DIR}/machine/nasm.cmake).
find_program(ZAVR_NASM nasm REQUIRED)

function(zavr_nasm target)
  cmake_parse_arguments(N "" "SOURCE;OUTPUT" "INCLUDES" ${ARGN})
  get_filename_component(src ${N_SOURCE} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${N_OUTPUT})
  get_filename_component(src_dir ${src} DIRECTORY)
  set(inc -I${src_dir}/)
  foreach(d IN LISTS N_INCLUDES)
    get_filename_component(d ${d} ABSOLUTE)
    list(APPEND inc -I${d}/)
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${ZAVR_NASM} -f bin ${inc} -MD ${out}.d -o ${out} ${src}
    DEPENDS ${src}
    DEPFILE ${out}.d
    COMMENT "nasm ${N_OUTPUT}")
  add_custom_target(${target} DEPENDS ${out})
endfunction()

# cmake -DINPUT=FILE -DOUTPUT=SOURCE -DNAMESPACE=NS -DNAME=SYMBOL -P EmbedText.cmake
#
# Writes SOURCE, a C++ file defining `const char NS::SYMBOL[]`: the bytes of FILE, unchanged,
# then a terminating zero. The bytes stand as numbers, so no character of FILE needs escaping.
foreach(variable INPUT OUTPUT NAMESPACE NAME)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "EmbedText.cmake: ${variable} is not set")
  endif()
endforeach()

file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# Sixteen bytes a line (CMake's expressions have no counted repetition).
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n  " bytes "${bytes}")
get_filename_component(input_name "${INPUT}" NAME)
set(text "// Made by the build from ${input_name}: edit that file, not this one.\n")
string(APPEND text "namespace ${NAMESPACE} {\n")
string(APPEND text "extern const char ${NAME}[];\n")
string(APPEND text "const char ${NAME}[] = {\n  ${bytes}0};\n")
string(APPEND text "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}" "${text}")

# lode_embed_report(SCRIPT STYLE OUTPUT) writes the C++ header OUTPUT that holds the HTML
# report's script and style, read from the files SCRIPT and STYLE, each as a raw string literal
# with the hash of its bytes in the form a Content-Security-Policy names it ('sha256-' and the
# digest in base64): the page runs that script and that style and nothing else. It runs when CMake
# configures, so that the header is there for every build that copies the sources (the R
# package's); the folder that calls it reconfigures when either file changes. A file is refused
# when the page could not hold it byte for byte: a carriage return (the HTML parser turns it into a
# line feed, and the hash would no longer match), or text that would end or confuse its element
# ("</script", "</style", "<!--").

# Sets out to the base64 form of the bytes that hex spells.
function(base64_of_hex hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" group_length)
    # A short last group is filled with zero bits; its missing characters become '='.
    set(filled "${group}000000")
    string(SUBSTRING "${filled}" 0 6 filled)
    math(EXPR value "0x${filled}")
    math(EXPR characters "(${group_length} * 4 + 5) / 6")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      if(characters GREATER 0)
        string(SUBSTRING "${alphabet}" ${index} 1 character)
        string(APPEND text "${character}")
        math(EXPR characters "${characters} - 1")
      else()
        string(APPEND text "=")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets name to the file's text and name_hash to its hash, after the checks above.
function(read_asset path name)
  file(READ "${path}" text)
  foreach(banned "\r" "</script" "</SCRIPT" "</style" "</STYLE" "<!--" ")lode_asset\"")
    string(FIND "${text}" "${banned}" at)
    if(NOT at EQUAL -1)
      string(REPLACE "\r" "a carriage return" shown "${banned}")
      message(FATAL_ERROR "${path} holds ${shown}, which the report cannot hold as it is")
    endif()
  endforeach()
  string(SHA256 digest "${text}")
  base64_of_hex("${digest}" encoded)
  set(${name} "${text}" PARENT_SCOPE)
  set(${name}_hash "sha256-${encoded}" PARENT_SCOPE)
endfunction()

function(lode_embed_report script_file style_file output)
  read_asset("${script_file}" script)
  read_asset("${style_file}" style)
  file(WRITE "${output}.new"
"// Made by CMake from miner/output/report/ (cmake/embed_report.cmake); not to be edited.
#ifndef LODE_MINER_OUTPUT_REPORT_ASSETS_H_
#define LODE_MINER_OUTPUT_REPORT_ASSETS_H_

#include <string_view>

namespace ARL {

// The report's script and style, and their hashes as a Content-Security-Policy names them.
inline constexpr std::string_view kReportScript = R\"lode_asset(${script})lode_asset\";
inline constexpr std::string_view kReportScriptHash = \"${script_hash}\";
inline constexpr std::string_view kReportStyle = R\"lode_asset(${style})lode_asset\";
inline constexpr std::string_view kReportStyleHash = \"${style_hash}\";

}  // namespace ARL

#endif  // LODE_MINER_OUTPUT_REPORT_ASSETS_H_
")
  # An unchanged header keeps its time, so that nothing that includes it is built again.
  file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.new")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script_file}" "${style_file}"
               "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
endfunction()

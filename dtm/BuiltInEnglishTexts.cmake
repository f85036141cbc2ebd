# Writes the DTM's built-in English texts (BuiltInEnglishTexts.h) from the master translation
# file, so that a DTM without translation service shows exactly the master's English.
#   cmake -DMASTER=<TranslationFile_en.xml> -DOUTPUT=<header> -P BuiltInEnglishTexts.cmake
# The master writes each DTM item on one line (<Parameter id="..."><locale code="en">...</locale>
# </Parameter>); a test compares every item of the master, read as XML, with what is built in.

file(READ "${MASTER}" master)
# List operations split at semicolons, which messages hold: they are set aside meanwhile.
string(REPLACE ";" "@SEMICOLON@" master "${master}")
string(FIND "${master}" "<DTM>" start)
string(FIND "${master}" "</DTM>" end)
if(start EQUAL -1 OR end LESS start)
    message(FATAL_ERROR "${MASTER} has no DTM section")
endif()
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${master}" ${start} ${length} dtm)

# An XML text as the content of a C++ string literal.
function(literal text out)
    string(REPLACE "@SEMICOLON@" ";" text "${text}")
    string(REPLACE "&quot;" "\"" text "${text}")
    string(REPLACE "&apos;" "'" text "${text}")
    string(REPLACE "&lt;" "<" text "${text}")
    string(REPLACE "&gt;" ">" text "${text}")
    string(REPLACE "&#10;" "\n" text "${text}")
    string(REPLACE "&amp;" "&" text "${text}")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(locale "<locale code=\"en\">([^<]*)</locale>")
set(names "")
string(REGEX MATCHALL "<Parameter id=\"[^\"]*\">${locale}" items "${dtm}")
foreach(item IN LISTS items)
    string(REGEX MATCH "<Parameter id=\"([^\"]*)\">${locale}" found "${item}")
    literal("${CMAKE_MATCH_1}" id)
    literal("${CMAKE_MATCH_2}" text)
    string(APPEND names "    NamedText{${id}, ${text}},\n")
endforeach()
set(choices "")
string(REGEX MATCHALL "<Enumeration parId=\"[^\"]*\" id=\"[^\"]*\">${locale}" items "${dtm}")
foreach(item IN LISTS items)
    string(REGEX MATCH "<Enumeration parId=\"([^\"]*)\" id=\"([^\"]*)\">${locale}" found "${item}")
    literal("${CMAKE_MATCH_1}" parameter)
    literal("${CMAKE_MATCH_2}" id)
    literal("${CMAKE_MATCH_3}" text)
    string(APPEND choices "    ChoiceText{${parameter}, ${id}, ${text}},\n")
endforeach()
set(messages "")
string(REGEX MATCHALL "<Message id=\"[^\"]*\">${locale}" items "${dtm}")
foreach(item IN LISTS items)
    string(REGEX MATCH "<Message id=\"([^\"]*)\">${locale}" found "${item}")
    literal("${CMAKE_MATCH_1}" id)
    literal("${CMAKE_MATCH_2}" text)
    string(APPEND messages "    NamedText{${id}, ${text}},\n")
endforeach()

set(header "// Written at build time from ${MASTER} by dtm/BuiltInEnglishTexts.cmake.
#pragma once

#include <array>
#include <string_view>

namespace calden::pluginframe::english {

struct NamedText {
    std::string_view id;
    std::string_view text;
};

struct ChoiceText {
    std::string_view parameter;
    std::string_view choice;
    std::string_view text;
};

// The master's DTM section: names, choices and messages, in the master's order.
constexpr std::array kNames = {
${names}};

constexpr std::array kChoices = {
${choices}};

constexpr std::array kMessages = {
${messages}};

} // namespace calden::pluginframe::english
")
# Written only when it changes, so that a touched master rebuilds no more than it must.
set(before "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" before)
endif()
if(NOT before STREQUAL header)
    file(WRITE "${OUTPUT}" "${header}")
endif()

#pragma once

// Keys of the product section of the catalogue. Names are matched ignoring letter case; a
// missing key reads as the empty text, as no defaults are built into the program.
inline constexpr const char* CFG_RENAME_POSTFIX = "CFG_RENAME_POSTFIX";
inline constexpr const char* CFG_EXTENSION_FILTER = "CFG_EXTENSION_FILTER";
inline constexpr const char* CFG_HOME_URL = "CFG_HOME_URL";
inline constexpr const char* CFG_HOME_ARCHOR = "CFG_HOME_ARCHOR";
inline constexpr const char* CFG_SEARCH_EDIT_EXAMPLE = "CFG_SEARCH_EDIT_EXAMPLE";
inline constexpr const char* CFG_PERMIT_EXTENSION_LIST = "CFG_PERMIT_EXTENSION_LIST";
inline constexpr const char* CFG_OPEN_FAIL_SEARCH_TEMPLET = "CFG_OPEN_FAIL_SEARCH_TEMPLET";
inline constexpr const char* CFG_CONVERT_FAIL_SEARCH_TEMPLET = "CFG_CONVERT_FAIL_SEARCH_TEMPLET";
inline constexpr const char* CFG_SEARCH_TEMPLET = "CFG_SEARCH_TEMPLET";
inline constexpr const char* CFG_UPDATE_URL = "CFG_UPDATE_URL";
inline constexpr const char* CFG_DEFAULT_INPUT_PATH = "CFG_DEFAULT_INPUT_PATH";
inline constexpr const char* CFG_DEFAULT_OUTPUT_PATH = "CFG_DEFAULT_OUTPUT_PATH";

// The value of a default-folder key that stands for the user's documents folder.
inline constexpr const char* MY_DOCUMENTS_FOLDER = "%my documents%";

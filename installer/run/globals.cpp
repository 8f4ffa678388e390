#include "installer/run/globals.h"

#ifndef ORVANTIS_VERSION_TEXT
#define ORVANTIS_VERSION_TEXT ""
#endif

std::string VERSION;
std::string NAME;
std::string TITLE;

const std::vector<std::string> UPDRADE_EXCEPT_DIR = {"sqlite", "Log", "conf", "InfluxDB/data"};

std::string Title(const std::string& str_Title, const std::string& str_Color) {
    return str_Color + " " + str_Title + " ";
}

void InitProcessValues(const std::string& builtVersion) {
    VERSION = builtVersion.empty() ? "<< dev >>" : builtVersion;
    NAME = "Orvantis " + VERSION;
    TITLE = Title(NAME + " Setup", "");
}

std::string BuiltVersion() { return ORVANTIS_VERSION_TEXT; }

#pragma once

#include <QString>
#include <string>

// The catalogue writes file-dialog filters as "description|patterns|description|patterns|",
// patterns separated by ";"; the file dialogs take "description (pattern pattern);;...".
class FileDialogFilter {
public:
    // An entry without patterns is dropped; an empty filter gives an empty one.
    static QString ToQt(const std::string& filter);
};

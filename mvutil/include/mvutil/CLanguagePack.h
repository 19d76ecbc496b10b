#pragma once

#include <map>
#include <memory>
#include <string>

#include "mvutil/Export.h"

// The user-interface texts of one language, read once from
// <program folder>/<language>/MVLanguage.so and then served from memory by id.
class MVUTIL_API CLanguagePack {
public:
    static CLanguagePack* GetInstance();
    static void Release();
    // Takes effect for an instance built afterwards.
    static void SetLanguage(const std::string& language);

    // The text of the id, or empty when the id is outside the table or has no text.
    std::string GetValueString(int id) const;
    // The form of a text with plural forms that suits the count, by the language's plural rule
    // (English's, one and other, when the language names none); a text without forms whole.
    std::string GetPluralString(int id, long count) const;

    static std::string m_language;

private:
    friend struct std::default_delete<CLanguagePack>;

    CLanguagePack();
    ~CLanguagePack();
    CLanguagePack(const CLanguagePack&) = delete;
    CLanguagePack& operator=(const CLanguagePack&) = delete;

    void LoadLanguage();

    std::unique_ptr<std::map<int, std::string>> m_table;
};

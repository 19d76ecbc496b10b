/*
 * Holds the texts of one language, ids 10000 to 10999, in a table filled once by the process-wide
 * instance. The constructor loads them from the language library in the language folder under the
 * program folder. SetLanguage takes effect only for an instance made later, so it must come before
 * the first GetInstance, or between Release and the next one.
 */
#include "mvutil/CLanguagePack.h"

#include <algorithm>
#include <vector>

#include "mvutil/CAppUtil.h"
#include "mvutil/LanguageLibrary.h"
#include "mvutil/ProcessSingleton.h"
#include "posix/DynamicLibrary.h"

namespace {

constexpr int kFirstTextId = 10000;
constexpr int kLastTextId = 10999;
// The catalogue's plural rule, and the end of each form of a text with plural forms (potexts).
constexpr int kPluralRuleId = 10999;
constexpr char kFormEnd = '\x1f';
constexpr int kTextBufferSize = 1024;

ProcessSingleton<CLanguagePack>& Instance() {
    // The function-local static is made on first use, so the slot exists before any GetInstance is
    // called.
    static ProcessSingleton<CLanguagePack> instance;
    return instance;
}

}  // namespace

std::string CLanguagePack::m_language;

CLanguagePack* CLanguagePack::GetInstance() {
    return Instance().Get([] { return std::unique_ptr<CLanguagePack>(new CLanguagePack()); });
}

void CLanguagePack::Release() {
    Instance().Reset();
}

void CLanguagePack::SetLanguage(const std::string& language) {
    // Changes only the name; the loaded table keeps its texts until Release and a new GetInstance.
    m_language = language;
}

CLanguagePack::CLanguagePack() : m_table(std::make_unique<std::map<int, std::string>>()) {
    if (m_language.empty()) {
        m_language = "en";
    }
    LoadLanguage();
}

CLanguagePack::~CLanguagePack() = default;

void CLanguagePack::LoadLanguage() {
    // The library stays loaded only while the table is filled; a missing or foreign library
    // leaves every text empty.
    const mvutil::posix::DynamicLibrary library(CAppUtil::GetAppPath() + "/" + m_language +
                                                "/MVLanguage.so");
    const auto load = reinterpret_cast<MVLoadStringFunction>(library.Symbol(MV_LOAD_STRING_SYMBOL));
    // Every id gets an entry, empty when the library or its symbol is missing or has no text for
    // it, so look-ups never depend on what was loaded.
    for (int id = kFirstTextId; id <= kLastTextId; ++id) {
        char buffer[kTextBufferSize] = {};
        if (load != nullptr) {
            load(static_cast<unsigned>(id), buffer, kTextBufferSize);
            // The forced NUL caps each text at 1023 bytes, even if the library fills the whole
            // buffer.
            buffer[kTextBufferSize - 1] = '\0';
        }
        m_table->emplace(id, buffer);
    }
}

std::string CLanguagePack::GetValueString(int id) const {
    const auto found = m_table->find(id);
    return found != m_table->end() ? found->second : std::string();
}

std::string CLanguagePack::GetPluralString(int id, long count) const {
    const std::string text = GetValueString(id);
    std::vector<std::string> forms;
    for (std::size_t start = 0; start < text.size();) {
        // A final separator adds no empty form: "file\x1ffiles\x1f" gives the forms "file" and
        // "files".
        const std::size_t end = std::min(text.find(kFormEnd, start), text.size());
        forms.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (forms.size() < 2) {
        // A text with one form loses its separator, if it has one, and a text without forms comes
        // back as it is.
        return text.substr(0, text.find(kFormEnd));
    }
    // The two-form rules of the shipped languages: "n > 1" (0 is singular) or "n != 1".
    const std::string rule = GetValueString(kPluralRuleId);
    const bool manyFromTwo =
        rule.find("n > 1") != std::string::npos || rule.find("n>1") != std::string::npos;
    // Example: with "n != 1", a count of 0 picks "files"; with "n > 1", it picks "file". The index
    // is then clamped to the last form there is.
    const std::size_t form = (manyFromTwo ? count > 1 : count != 1) ? 1 : 0;
    return forms[std::min(form, forms.size() - 1)];
}

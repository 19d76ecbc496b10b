// potexts: turns one language's gettext catalogue (lang/<ll>.po) into the text table that its
// language library is compiled from. Every entry names its text id in msgctxt. A text without
// a translation (empty or fuzzy) is the English msgid, as gettext itself would show it.
// With --ids it writes instead the header that gives the code its names for the ids: an entry
// the code refers to carries the comment "#. name: kSomeText" in the English catalogue, so the
// catalogue is the one place where an id and its text are paired.
//
//   potexts <catalogue.po> <table.inc>
//   potexts --ids <catalogue.po> <TextId.h>
//
// A text with plural forms (msgid_plural, msgstr[0], msgstr[1], ...) is its forms in order,
// each ended by the unit separator (0x1F); the catalogue's plural rule (the "plural=" of its
// Plural-Forms header) is the text of the reserved id 10999, for CLanguagePack to choose a form.
//
// PO strings use C's escapes, so they are copied into the table as C string literals as they
// stand. Exit status 0, or 1 with the faults on standard error and no table written.
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

constexpr long kFirstTextId = 10000;
constexpr long kLastTextId = 10999;
// The reserved id of the catalogue's plural rule.
constexpr long kPluralRuleId = 10999;

struct Entry {
    int line = 0;
    bool fuzzy = false;
    std::string context;  // the decoded id, digits only
    std::string id;       // the English text, as C literals
    std::string text;     // the translation, as C literals
    std::string plural;   // the English plural, as C literals (a text with plural forms)
    std::map<int, std::string> forms;  // the translation's plural forms, as C literals
    std::string name;                  // the code's name for the id, from a "#. name:" comment
};

constexpr const char* kNameComment = "#. name:";

// The quoted part of a PO string line, with its quotes; empty when the line has none.
std::string QuotedPart(const std::string& line, std::size_t from) {
    const auto open = line.find('"', from);
    const auto close = line.rfind('"');
    if (open == std::string::npos || close == open) {
        return {};
    }
    return line.substr(open, close - open + 1);
}

// Whether a run of C literals ("" "" ...) holds no character.
bool IsEmptyLiteral(const std::string& literals) {
    for (const char c : literals) {
        if (c != '"' && c != ' ') {
            return false;
        }
    }
    return true;
}

class Reader {
public:
    explicit Reader(std::ostream& err) : m_err(err) {}

    bool Read(std::istream& in, const std::string& name) {
        m_name = name;
        std::string line;
        std::string* target = nullptr;
        Entry entry;
        bool started = false;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.empty()) {
                Finish(entry, started);
                target = nullptr;
                continue;
            }
            if (line.rfind("#,", 0) == 0) {
                Finish(entry, started);
                entry.fuzzy = line.find("fuzzy") != std::string::npos;
                entry.line = number;
                started = true;
                continue;
            }
            if (line[0] == '#') {
                // A comment after a msgstr begins the next entry.
                if (!entry.text.empty() || !entry.forms.empty()) {
                    Finish(entry, started);
                    target = nullptr;
                }
                if (line.rfind(kNameComment, 0) == 0) {
                    std::istringstream words(line.substr(std::string(kNameComment).size()));
                    words >> entry.name;
                }
                continue;
            }
            const bool context = line.rfind("msgctxt ", 0) == 0;
            if (context || line.rfind("msgid ", 0) == 0) {
                // A msgctxt, or a msgid after a msgid, begins the next entry.
                if (!entry.id.empty() || (context && !entry.context.empty())) {
                    Finish(entry, started);
                }
                if (!started) {
                    entry.line = number;
                }
                started = true;
                target = context ? &entry.context : &entry.id;
            } else if (line.rfind("msgid_plural ", 0) == 0) {
                target = &entry.plural;
            } else if (line.rfind("msgstr ", 0) == 0) {
                target = &entry.text;
            } else if (line.rfind("msgstr[", 0) == 0) {
                target = &entry.forms[std::atoi(line.c_str() + 7)];
            } else if (line[0] != '"' || target == nullptr) {
                Fault(number, "cannot read this line");
                continue;
            }
            const std::string literal = QuotedPart(line, line[0] == '"' ? 0 : line.find(' '));
            if (literal.empty()) {
                Fault(number, "a string without its quotes");
                continue;
            }
            *target += (target->empty() ? "" : " ") + literal;
        }
        Finish(entry, started);
        return m_faults == 0;
    }

    // The table, one `{id, text},` line per id in ascending order.
    std::string Table() const {
        std::ostringstream out;
        for (const auto& [id, text] : m_texts) {
            out << "{" << id << ", " << text << "},\n";
        }
        return out.str();
    }

    // The header of the named ids, one constant per name in ascending order of id.
    std::string Names() const {
        std::map<long, std::string> byId;
        for (const auto& [name, id] : m_names) {
            byId.emplace(id, name);
        }
        std::ostringstream out;
        out << "#pragma once\n\n"
            << "// The ids of the language texts the code names (\"#. name:\" in the catalogue).\n"
            << "namespace TextId {\n";
        for (const auto& [id, name] : byId) {
            out << "inline constexpr int " << name << " = " << id << ";\n";
        }
        out << "}  // namespace TextId\n";
        return out.str();
    }

    bool Empty() const { return m_texts.empty(); }

private:
    void Fault(int line, const std::string& what) {
        m_err << m_name << ":" << line << ": " << what << "\n";
        ++m_faults;
    }

    void Finish(Entry& entry, bool& started) {
        if (!started) {
            return;
        }
        started = false;
        const Entry done = entry;
        entry = Entry();
        if (done.context.empty() && IsEmptyLiteral(done.id)) {
            // The catalogue's header: its plural rule, when it names one.
            std::smatch rule;
            if (std::regex_search(done.text, rule, std::regex("plural=([^;\\\"]*)"))) {
                m_texts[kPluralRuleId] = "\"" + rule[1].str() + "\"";
            }
            return;
        }
        std::string digits;
        for (const char c : done.context) {
            if (c != '"' && c != ' ') {
                digits += c;
            }
        }
        char* end = nullptr;
        const long id = digits.empty() ? 0 : std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || id < kFirstTextId || id > kLastTextId) {
            Fault(done.line, "msgctxt must be a text id from 10000 to 10999");
            return;
        }
        if (done.id.empty() || (done.text.empty() && done.forms.empty())) {
            Fault(done.line, "an entry needs msgid and msgstr");
            return;
        }
        if (id == kPluralRuleId) {
            Fault(done.line, "text id 10999 is the plural rule's");
            return;
        }
        if (m_texts.count(id) != 0) {
            Fault(done.line, "text id " + digits + " appears twice");
            return;
        }
        if (!done.name.empty()) {
            if (!std::regex_match(done.name, std::regex("k[A-Z][A-Za-z0-9]*"))) {
                Fault(done.line, "name \"" + done.name + "\" is not of the form kSomeText");
                return;
            }
            if (!m_names.emplace(done.name, id).second) {
                Fault(done.line, "name " + done.name + " appears twice");
                return;
            }
        }
        if (!done.plural.empty()) {
            bool translated = !done.fuzzy && !done.forms.empty();
            std::string forms;
            for (const auto& [index, form] : done.forms) {
                translated = translated && !IsEmptyLiteral(form);
                forms += form + " \"\\x1f\" ";
            }
            // Untranslated: English's two forms, chosen by English's rule.
            m_texts.emplace(
                id, translated ? forms : done.id + " \"\\x1f\" " + done.plural + " \"\\x1f\"");
            return;
        }
        const bool translated = !done.fuzzy && !IsEmptyLiteral(done.text);
        m_texts.emplace(id, translated ? done.text : done.id);
    }

    std::ostream& m_err;
    std::string m_name;
    int m_faults = 0;
    std::map<long, std::string> m_texts;
    std::map<std::string, long> m_names;
};

}  // namespace

int main(int argc, char** argv) {
    const bool ids = argc == 4 && std::string(argv[1]) == "--ids";
    if (argc != 3 && !ids) {
        std::cerr << "usage: potexts <catalogue.po> <table.inc>\n"
                     "       potexts --ids <catalogue.po> <TextId.h>\n";
        return 1;
    }
    const std::string catalogue = argv[ids ? 2 : 1];
    const std::string output = argv[ids ? 3 : 2];
    std::ifstream in(catalogue);
    if (!in) {
        std::cerr << catalogue << ": cannot be read\n";
        return 1;
    }
    Reader reader(std::cerr);
    if (!reader.Read(in, catalogue)) {
        return 1;
    }
    if (reader.Empty()) {
        std::cerr << catalogue << ": no texts\n";
        return 1;
    }
    std::ofstream out(output, std::ios::trunc);
    out << "// Generated by potexts from " << catalogue << "; edit the catalogue, not this file.\n"
        << (ids ? reader.Names() : reader.Table());
    out.close();
    if (!out) {
        std::cerr << output << ": cannot be written\n";
        return 1;
    }
    return 0;
}

/*
 * Turns a batch's unfinished jobs into escaped, tab-separated lines and back, and merges one
 * batch's lines into the shared store text. Encode escapes each field with Escaped. Decode splits
 * the text with Lines and each line with SplitFields, which undoes those escapes, and keeps only
 * lines of three fields that name a source. Keep does its work inside Update, so reading the
 * store, removing this batch's earlier lines and appending its new ones happen with no other write
 * between.
 */
#include "engine/JobStore.h"

#include <algorithm>

namespace {

// A field of a kept job: tabs, line ends and backslashes are written as escapes, so any path
// comes back whole.
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            // The backslash is doubled so that a path holding a backslash followed by "t" reads
            // back as those two characters, not as a tab.
            case '\\':
                escaped += "\\\\";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::vector<std::string> SplitFields(const std::string& line) {
    // Starts with one empty field, so an empty line gives one field and n tabs give n+1 fields;
    // Decode wants exactly three.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            // Any escaped character other than t, n or r stands for itself, so a doubled backslash
            // gives one.
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Splits on '\n' with no empty last line for a trailing newline: "a\nb\n" gives {"a", "b"}, while
// "a\n\nb" keeps the empty middle line, which Decode then passes over.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // find gives npos when no newline is left; min turns that into the text's end, so a last
        // line without '\n' is still taken.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string JobStore::Encode(const std::vector<ConversionJob>& jobs) {
    std::string text;
    for (const ConversionJob& job : jobs) {
        // Done and Failed jobs are dropped; a job of any other state is kept with only its source,
        // output and profile, and Decode gives the rest ConversionJob's defaults.
        if (job.state != ConversionJob::State::Done && job.state != ConversionJob::State::Failed) {
            text += Escaped(job.source) + "\t" + Escaped(job.output) + "\t" + Escaped(job.profile) +
                    "\n";
        }
    }
    return text;
}

std::vector<ConversionJob> JobStore::Decode(const std::string& text) {
    std::vector<ConversionJob> jobs;
    for (const std::string& line : Lines(text)) {
        const std::vector<std::string> fields = SplitFields(line);
        // A line that is not three fields, or names no source, was not written by Encode.
        if (fields.size() != 3 || fields[0].empty()) {
            continue;
        }
        ConversionJob job;
        job.source = fields[0];
        job.output = fields[1];
        job.profile = fields[2];
        jobs.push_back(job);
    }
    return jobs;
}

void JobStore::Keep(const std::string& before, const std::string& after) {
    Update([&](const std::string& kept) {
        std::vector<std::string> lines = Lines(kept);
        // Once each: another batch may keep the same line, and its copy stays.
        for (const std::string& line : Lines(before)) {
            const auto found = std::find(lines.begin(), lines.end(), line);
            if (found != lines.end()) {
                lines.erase(found);
            }
        }
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        // `after` comes from Encode, so each of its lines already ends in '\n'; giving each
        // remaining line its '\n' keeps the whole text one job per line.
        return text + after;
    });
}

/*
 * Turns the three ways of naming sources into an Answer: files to take, a missing name with the
 * text id that explains it, or nothing. Typed and StartFiles name a single absent file back,
 * Dropped keeps only the files that exist, as full paths, and WhyNoFile maps the filesystem's type
 * for a name to a text id.
 */
#include "engine/SourceRequest.h"

#include <filesystem>
#include <system_error>

#include "engine/OutputField.h"
#include "lang/TextId.h"
#include "mvutil/CFileUtil.h"

using namespace TextId;

SourceRequest::Answer SourceRequest::Typed(const std::string& typed, const std::string& current) {
    const std::string meant = OutputField::TypedPath(typed);
    // Text identical to the source in use, or text that yields no path, asks for nothing before
    // the disk is touched.
    if (meant.empty() || typed == current) {
        return {};
    }
    const std::string path = CFileUtil::GetFullPath(meant);
    // A different spelling that resolves to the current source, such as a relative name, also asks
    // for nothing.
    if (path == current) {
        return {};
    }
    if (!CFileUtil::GetIsFileExist(path)) {
        return {Kind::Missing, {}, typed, WhyNoFile(path, false)};
    }
    return {Kind::Take, {path}, {}};
}

SourceRequest::Answer SourceRequest::StartFiles(const std::vector<std::string>& files) {
    if (files.empty()) {
        return {};
    }
    // Only a lone start file is checked; with several, all of them are passed on as given.
    if (files.size() == 1 && !CFileUtil::GetIsFileExist(files.front())) {
        return {Kind::Missing, {}, files.front(), WhyNoFile(files.front(), false)};
    }
    return {Kind::Take, files, {}};
}

SourceRequest::Answer SourceRequest::Dropped(const std::vector<std::string>& localFiles) {
    Answer answer;
    for (const std::string& file : localFiles) {
        const std::string path = CFileUtil::GetFullPath(file);
        if (CFileUtil::GetIsFileExist(path)) {
            answer.paths.push_back(path);
        }
    }
    answer.kind = answer.paths.empty() ? Kind::Nothing : Kind::Take;
    return answer;
}

int SourceRequest::WhyNoFile(const std::string& path, bool chosenBefore) {
    namespace fs = std::filesystem;
    // The error_code overload does not throw, so a failed lookup yields a type such as none or
    // not_found, which fall under the missing-file texts below.
    std::error_code error;
    switch (fs::status(path, error).type()) {
        case fs::file_type::directory:
            return kSourceIsFolderFormat;
        case fs::file_type::block:
        case fs::file_type::character:
            return kSourceIsDeviceFormat;
        case fs::file_type::fifo:
            return kSourceIsPipeFormat;
        case fs::file_type::not_found:
        case fs::file_type::none:
        case fs::file_type::regular:
            return chosenBefore ? kSourceGoneFormat : kNoSuchFileFormat;
        default:
            return kSourceNotFileFormat;
    }
}

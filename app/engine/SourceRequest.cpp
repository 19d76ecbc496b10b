#include "engine/SourceRequest.h"

#include "engine/OutputField.h"
#include "mvutil/CFileUtil.h"

SourceRequest::Answer SourceRequest::Typed(const std::string& typed, const std::string& current) {
    const std::string meant = OutputField::TypedPath(typed);
    if (meant.empty() || typed == current) {
        return {};
    }
    const std::string path = CFileUtil::GetFullPath(meant);
    if (path == current) {
        return {};
    }
    if (!CFileUtil::GetIsFileExist(path)) {
        return {Kind::Missing, {}, typed};
    }
    return {Kind::Take, {path}, {}};
}

SourceRequest::Answer SourceRequest::StartFiles(const std::vector<std::string>& files) {
    if (files.empty()) {
        return {};
    }
    if (files.size() == 1 && !CFileUtil::GetIsFileExist(files.front())) {
        return {Kind::Missing, {}, files.front()};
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

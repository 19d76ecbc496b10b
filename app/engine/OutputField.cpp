/*
 * Keeps the Save-as field's text in step with the source, the profile's extension and the user's
 * typing. ChooseSource always makes a fresh proposal through OutputPathProposal and records both
 * the source and the proposal. ChangeProfile and Edit go through Follow, which remakes the
 * proposal while the text still equals it and otherwise treats the text as the user's own name.
 * That name, and a path chosen in the dialog, pass through FollowUsersName, which proposes from
 * the name itself. SetText only stores the typing, and no rule runs until one of the other calls.
 */
#include "engine/OutputField.h"

#include <cstdlib>
#include <utility>

#include "engine/OutputPathProposal.h"
#include "mvutil/CFileUtil.h"

namespace {

std::string HomeFolder() {
    // The shell's meaning of "~"; without a HOME the root, as the toolkit's dialogs take it.
    const char* home = std::getenv("HOME");
    // An empty HOME counts as none.
    return home != nullptr && *home != '\0' ? std::string(home) : std::string("/");
}

}  // namespace

OutputField::OutputField(std::string renamePostfix, std::string defaultOutputFolder)
    : m_postfix(std::move(renamePostfix)), m_defaultOutputFolder(std::move(defaultOutputFolder)) {}

std::string OutputField::TypedText(const std::string& typed) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = typed.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    // find_last_not_of cannot fail once `first` found a non-blank: "  a b " gives "a b".
    return typed.substr(first, typed.find_last_not_of(blanks) - first + 1);
}

std::string OutputField::TypedPath(const std::string& typed) {
    std::string path = TypedText(typed);
    // Only "~" alone or "~/..." expands, and "~name" stays as typed; with HOME=/home/u,
    // "~/out.mp4" gives "/home/u/out.mp4".
    if (path == "~" || path.rfind("~/", 0) == 0) {
        path.replace(0, 1, HomeFolder());
    }
    return path;
}

void OutputField::SetText(const std::string& text) {
    m_text = text;
}

const std::string& OutputField::ChooseSource(const std::string& source,
                                             const std::string& extension) {
    // Reads the text before replacing it, so its folder carries over; any name of the user's is
    // dropped for the proposal.
    m_proposal = Propose(source, m_text, extension);
    m_source = source;
    m_text = m_proposal;
    return m_text;
}

const std::string& OutputField::ChangeProfile(const std::string& extension) {
    return Follow(extension);
}

const std::string& OutputField::Edit(const std::string& extension) {
    return Follow(extension);
}

const std::string& OutputField::ChooseSaveAs(const std::string& chosen,
                                             const std::string& extension) {
    const std::string directory = CFileUtil::GetFileDirectory(chosen);
    if (chosen.empty() || !CFileUtil::GetIsDirectoryExist(directory)) {
        return m_text;
    }
    // With no extension the chosen path is kept whole; otherwise the title is kept and a typed
    // extension replaced: "/v/clip.avi" with "mp4" gives "/v/clip.mp4" before the free-name step.
    const std::string output =
        extension.empty()
            ? chosen
            : CFileUtil::JoinPath(directory, CFileUtil::GetFileTitle(chosen) + "." + extension);
    m_text = FollowUsersName(output, extension);
    return m_text;
}

std::string OutputField::Propose(const std::string& source, const std::string& outputText,
                                 const std::string& extension) const {
    return OutputPathProposal::MakeOutputPath(source, outputText, extension, m_postfix,
                                              m_defaultOutputFolder);
}

std::string OutputField::SaveAsFolder() const {
    // Without a usable default the documents folder takes its place, never the root.
    return !m_text.empty() && CFileUtil::GetIsDirectoryExist(m_text)
               ? m_text
               : OutputPathProposal::UsableDefaultFolder(m_defaultOutputFolder);
}

std::string OutputField::SaveAsFilter(const std::string& extension) {
    // With "mp4" the filter is "*.mp4|*.mp4|"; with no extension it matches any file.
    return extension.empty() ? std::string("*|*|") : "*." + extension + "|*." + extension + "|";
}

const std::string& OutputField::Follow(const std::string& extension) {
    // A cleared field is not filled again here.
    if (m_text.empty()) {
        return m_text;
    }
    // Only the window's untouched proposal, with a known source, is proposed anew, since its name
    // may have been taken since.
    if (m_text == m_proposal && !m_source.empty()) {
        m_proposal = Propose(m_source, m_text, extension);
        m_text = m_proposal;
    } else {
        // Any other text is the user's: it is trimmed, its "~" expanded, and then it is given the
        // extension and a free name.
        m_text = FollowUsersName(TypedPath(m_text), extension);
    }
    return m_text;
}

std::string OutputField::FollowUsersName(const std::string& output,
                                         const std::string& extension) const {
    if (output.empty() || extension.empty()) {
        return output;
    }
    // A folder the user named is kept even when no file can be made in it: the run then says
    // so, naming the folder, rather than write somewhere else.
    if (output.front() == '/' &&
        !CFileUtil::GetFolderWriteError(CFileUtil::GetFileDirectory(output)).empty()) {
        return output;
    }
    // The output names its own title and folder.
    return Propose(output, output, extension);
}

#pragma once

#include <string>

// What the window's Save-as field holds and how it follows the user: the source the field was
// last filled for, the output the window proposed for it, and the text the field shows (the
// proposal or the user's own). Each operation returns the text the field then shows. The
// profile's extension is handed in by the caller (empty for a text that names no profile); the
// rename postfix and the default output folder are the catalogue's.
//
// The window's own proposal is made again whenever it is followed (its name may have been
// taken meanwhile, by the last run for one); a name of the user's keeps its title and folder
// and only takes the profile's extension and the first free name.
class OutputField {
public:
    OutputField(std::string renamePostfix, std::string defaultOutputFolder);

    // A typed text as the user meant it: without the blanks (ASCII white space) around it.
    static std::string TypedText(const std::string& typed);
    // A typed path as the user meant it: the typed text, with a leading "~" standing for the
    // home folder, as in a shell.
    static std::string TypedPath(const std::string& typed);

    const std::string& GetText() const { return m_text; }
    const std::string& GetSource() const { return m_source; }
    const std::string& GetProposal() const { return m_proposal; }

    // The field's text as the user typed it, not yet confirmed: kept, no rule applied.
    void SetText(const std::string& text);

    // A new source always gets a new proposal, in the folder the output was going to.
    const std::string& ChooseSource(const std::string& source, const std::string& extension);
    // Another profile, or a confirmed edit, or a start: the name the run will write. An empty
    // text stays empty.
    const std::string& ChangeProfile(const std::string& extension);
    const std::string& Edit(const std::string& extension);
    // A path chosen in the Save-as dialog: the profile's extension replaces whatever extension
    // was typed, and a taken name gives way to the free one. A path in a folder that does not
    // exist changes nothing.
    const std::string& ChooseSaveAs(const std::string& chosen, const std::string& extension);

    // The proposal for a source, in the folder of the output text (or the source's when the
    // text is empty), or the default output folder when that one cannot be written.
    std::string Propose(const std::string& source, const std::string& outputText,
                        const std::string& extension) const;
    // The folder the Save-as dialog opens in: the text when it is a folder, else the usable
    // default output folder.
    std::string SaveAsFolder() const;
    // The Save-as dialog's filter in the catalogue's "description|patterns|" form.
    static std::string SaveAsFilter(const std::string& extension);

private:
    const std::string& Follow(const std::string& extension);
    // A name of the user's with the profile's extension under the first free name; a name in a
    // folder that does not exist is left as it stands, for the start checks to name.
    std::string FollowUsersName(const std::string& output, const std::string& extension) const;

    std::string m_postfix;
    std::string m_defaultOutputFolder;
    std::string m_source;
    std::string m_proposal;
    std::string m_text;
};

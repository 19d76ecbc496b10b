/*
 * Exercises OutputField, which proposes and keeps the output path text for a chosen source and
 * profile extension. The first test drives one field through a sequence of events, each step
 * checking both what the event returns and what GetText then reports, so every step starts from
 * the state the previous one left. The second checks which folder a fresh proposal lands in, and
 * the third checks the Save as dialog's starting folder and filter text. The helpers build
 * expected paths from the canonical temp folder.
 */
#include "engine/OutputField.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "mvutil/CAppUtil.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The proposals are spelled canonically, and the temp folder may sit behind a link.
std::string In(const TempDir& dir, const std::string& name) {
    // Canonical form resolves links in the temp path, so expected strings match the field's
    // spelling; only the folder is canonicalised, so the name may point at something that does not
    // exist.
    return (fs::canonical(dir.Path()) / name).string();
}

std::string Folder(const TempDir& dir) {
    return fs::canonical(dir.Path()).string();
}

// Creates an empty file so the name counts as taken, and returns its canonical path for use as a
// source or an expectation.
std::string Touch(const TempDir& dir, const std::string& name) {
    dir.Write(name, "");
    return In(dir, name);
}

}  // namespace

// The field follows the user through one session: each step is an event of the window, and the
// text the field then shows.
TEST(OutputFieldTest, TheTextFollowsTheSourceTheProfileAndTheUser) {
    TempDir dir;
    TempDir other;
    const std::string clip = Touch(dir, "clip.avi");
    const std::string next = Touch(dir, "next.mov");
    Touch(dir, "taken.mp4");
    // One field serves every step; its first argument is the text the expectations show appended
    // to a taken name, and it has no default output folder.
    OutputField field("_new", "");
    struct Step {
        const char* what;
        std::function<std::string()> act;
        std::string text;
    };
    // Order matters: expectations rest on what earlier steps left, e.g. "a text that names no
    // profile" keeps mine.m4a only because the step before set the m4a extension.
    const Step steps[] = {
        {"a chosen source", [&] { return field.ChooseSource(clip, "mp4"); }, In(dir, "clip.mp4")},
        {"another profile", [&] { return field.ChangeProfile("m4a"); }, In(dir, "clip.m4a")},
        {"another source", [&] { return field.ChooseSource(next, "m4a"); }, In(dir, "next.m4a")},
        {"an output of the user's own",
         [&] {
             // SetText stands in for the user typing; Edit then swaps the extension for the
             // profile's, giving mine.mp4 in the other folder.
             field.SetText(In(other, "mine.mkv"));
             return field.Edit("mp4");
         },
         In(other, "mine.mp4")},
        {"the user's name under another profile", [&] { return field.ChangeProfile("m4a"); },
         In(other, "mine.m4a")},
        {"a text that names no profile", [&] { return field.ChangeProfile(""); },
         In(other, "mine.m4a")},
        {"Save as without a profile keeps the chosen name",
         [&] { return field.ChooseSaveAs(In(other, "kept.mkv"), ""); }, In(other, "kept.mkv")},
        {"a taken name chosen in Save as",
         [&] { return field.ChooseSaveAs(In(dir, "taken.mkv"), "mp4"); }, In(dir, "taken_new.mp4")},
        {"Save as in a folder that is gone changes nothing",
         [&] { return field.ChooseSaveAs(In(dir, "gone/x.mkv"), "mp4"); },
         In(dir, "taken_new.mp4")},
        {"a new source replaces the user's name",
         [&] {
             // clip.mp4 now exists, so the fresh proposal for clip.avi takes the postfix:
             // clip_new.mp4.
             Touch(dir, "clip.mp4");
             return field.ChooseSource(clip, "mp4");
         },
         In(dir, "clip_new.mp4")},
        {"the proposal's name taken meanwhile",
         [&] {
             // With clip_new.mp4 taken too, the next edit falls to the counter, giving
             // clip_new(1).mp4.
             Touch(dir, "clip_new.mp4");
             return field.Edit("mp4");
         },
         In(dir, "clip_new(1).mp4")},
        {"a typed name with blanks and a home folder",
         [&] {
             // The blanks around the text are dropped and the leading ~ becomes HOME, which the
             // expectation canonicalises as well.
             field.SetText("  ~/typed.mkv\t");
             return field.Edit("mp4");
         },
         (fs::canonical(std::getenv("HOME")) / "typed.mp4").string()},
        {"a folder that does not exist is left for the start checks",
         [&] {
             field.SetText(In(dir, "gone/out.mkv"));
             return field.Edit("mp4");
         },
         In(dir, "gone/out.mkv")},
        {"an empty text stays empty",
         [&] {
             field.SetText("");
             return field.ChangeProfile("mp4");
         },
         ""},
    };
    // Both the returned value and GetText are compared, so an event that returns one text but
    // stores another fails.
    for (const Step& step : steps) {
        EXPECT_EQ(step.act(), step.text) << step.what;
        EXPECT_EQ(field.GetText(), step.text) << step.what;
    }
    // The last ChooseSource in the steps named clip, and the later edits and Save as steps leave
    // the source as it was.
    EXPECT_EQ(field.GetSource(), clip);
}

// Where a proposal goes: the output text's folder, else the source's, as long as it can be
// written; else the catalogue's default folder; else the documents folder.
TEST(OutputFieldTest, AProposalWithoutAUsableFolderGoesToTheDefaultOrTheDocuments) {
    TempDir source;
    TempDir other;
    TempDir fallback;
    const std::string clip = Touch(source, "clip.avi");
    const std::string documents = CAppUtil::GetMyDocumentFolder();
    struct Case {
        std::string defaultOutput;
        std::string sourcePath;
        std::string outputText;
        std::string folder;
    };
    // Rows in order: nothing typed uses the source folder; a typed path uses its folder; a bare
    // name uses the default folder, else documents; a missing default folder also gives documents,
    // as does a source directly under the root.
    const Case cases[] = {
        {"", clip, "", Folder(source)},
        {"", clip, In(other, "typed.mkv"), Folder(other)},
        {Folder(fallback), clip, "bare-name.mp4", Folder(fallback)},
        {"", clip, "bare-name.mp4", documents},
        {"/no/such/folder", clip, "bare-name.mp4", documents},
        {"", "/clip.avi", "", documents},
    };
    for (const Case& c : cases) {
        // A fresh field per case, so no text or source carries over from the case before.
        OutputField field("_c", c.defaultOutput);
        field.SetText(c.outputText);
        EXPECT_EQ(field.ChooseSource(c.sourcePath, "mp4"), c.folder + "/clip.mp4")
            << "default '" << c.defaultOutput << "', source " << c.sourcePath << ", output '"
            << c.outputText << "'";
    }
}

TEST(OutputFieldTest, TheSaveAsDialogOpensInAFolderWithTheProfilesFilter) {
    TempDir dir;
    TempDir fallback;
    OutputField field("_c", Folder(fallback));
    EXPECT_EQ(field.SaveAsFolder(), Folder(fallback));
    field.SetText(Folder(dir));
    EXPECT_EQ(field.SaveAsFolder(), Folder(dir));
    // A file path is not a folder.
    field.SetText(In(dir, "clip.mp4"));
    // With a file path as its text, the dialog opens in the default folder given at construction.
    EXPECT_EQ(field.SaveAsFolder(), Folder(fallback));
    // With no default folder either, the documents folder is used.
    EXPECT_EQ(OutputField("_c", "").SaveAsFolder(), CAppUtil::GetMyDocumentFolder());

    // The extension gives the *.ext pattern twice, each followed by a bar; an empty extension
    // gives * in its place.
    EXPECT_EQ(OutputField::SaveAsFilter("m4a"), "*.m4a|*.m4a|");
    EXPECT_EQ(OutputField::SaveAsFilter(""), "*|*|");
}

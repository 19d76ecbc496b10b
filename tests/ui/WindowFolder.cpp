#include "WindowFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mvutil/CEncodeProxy.h"
#include "support/ScopedEnv.h"
#include "support/Shell.h"
#include "support/TempDir.h"
#include "ui/WindowObjects.h"

namespace {

std::string VideoItem(const std::string& title, const std::string& index,
                      const std::string& additional) {
    return R"(    <item title=")" + title + R"(" name="item)" + index + R"(" index=")" + index +
           R"(" type="video" show="true">
      <parameter name="extension" value="mp4"/>
      <parameter name="format" value="mp4"/>
      <parameter name="videocompression" value="libx264"/>
      <parameter name="videobitrate" value="default"/>
      <parameter name="audioformat" value="aac"/>
      <parameter name="audiobitrate" value="64000"/>
      <parameter name="audiofrequency" value="44100"/>
      <parameter name="audiochannels" value="1"/>
      <parameter name="additional" value=")" +
           additional + R"("/>
    </item>
)";
}

std::string CatalogueXml(const WindowFolder::Catalogue& catalogue, const std::string& extraItems) {
    return R"(<config>
  <product>
    <parameter name="CFG_HOME_URL" value="https://home.test/"/>
    <parameter name="CFG_HOME_ARCHOR" value="Home page"/>
    <parameter name="CFG_UPDATE_URL" value=")" +
           catalogue.updateUrl + R"("/>
    <parameter name="CFG_SEARCH_EDIT_EXAMPLE" value="example words"/>
    <parameter name="CFG_SEARCH_TEMPLET" value="https://search.test/?q=%s"/>
    <parameter name="CFG_OPEN_FAIL_SEARCH_TEMPLET" value="https://open-fail.test/?q=%s"/>
    <parameter name="CFG_CONVERT_FAIL_SEARCH_TEMPLET" value="https://convert-fail.test/?q=%s"/>
    <parameter name="CFG_RENAME_POSTFIX" value="_new"/>
    <parameter name="CFG_DEFAULT_INPUT_PATH" value="%my documents%"/>
    <parameter name="CFG_DEFAULT_OUTPUT_PATH" value=")" +
           catalogue.defaultOutput + R"("/>
    <parameter name="CFG_PERMIT_EXTENSION_LIST" value="avi,mkv,mp4,mov"/>
    <parameter name="CFG_EXTENSION_FILTER" value="Videos|*.avi;*.mkv;*.mp4;*.mov|All files|*||"/>
  </product>
  <pfile>
)" + VideoItem(WindowFolder::kQuickProfile, "1", "-preset ultrafast -pix_fmt yuv420p") +
           // Encodes no faster than the clip plays, so a run can be watched and stopped: the
           // folder's ffmpeg reads the source at its own pace when it sees this tuning word.
           VideoItem(WindowFolder::kPacedProfile, "2",
                     "-preset ultrafast -pix_fmt yuv420p -tune zerolatency") +
           // Held by the folder's ffmpeg, which knows it by this tuning word.
           VideoItem(WindowFolder::kHeldProfile, "6",
                     "-preset ultrafast -pix_fmt yuv420p -tune fastdecode") +
           R"(    <item title="Sound only M4A" name="sound" index="3" type="audio" show="true">
      <parameter name="extension" value="m4a"/>
      <parameter name="format" value="mp4"/>
      <parameter name="audioformat" value="aac"/>
      <parameter name="audiobitrate" value="64000"/>
      <parameter name="audiofrequency" value="44100"/>
      <parameter name="audiochannels" value="1"/>
    </item>
    <item title="Broken encoder MKV" name="broken" index="4" type="video" show="true">
      <parameter name="extension" value="mkv"/>
      <parameter name="format" value="matroska"/>
      <parameter name="videocompression" value="no_such_video_encoder"/>
      <parameter name="videobitrate" value="default"/>
      <parameter name="audioformat" value="aac"/>
    </item>
)" + extraItems +
           R"(  </pfile>
  <top-button>
    <item index="1" name="10015" url="https://top1.test/"/>
    <item index="2" name="10016" url="https://top2.test/"/>
    <item index="3" name="10017" url="https://top3.test/"/>
    <item index="5" name="10019" url="https://top5.test/"/>
  </top-button>
  <accessories>
    <item archor="First tool" url="https://tool1.test/"/>
    <item archor="Second tool" url="https://tool2.test/"/>
  </accessories>
</config>
)";
}

}  // namespace

WindowFolder::WindowFolder() : WindowFolder(Catalogue()) {}

WindowFolder::WindowFolder(const Catalogue& catalogue, const std::string& extraItems,
                           const std::function<void(const ProgramFolder&)>& extra) {
    Prepare(m_folder, catalogue, extraItems);
    if (extra) {
        extra(m_folder);
    }
    m_standInFfmpeg =
        std::make_unique<ScopedEnv>("MORVANE_FFMPEG", m_folder.Path() + "/ffmpeg-stand-in");
    m_folder.MakeCurrent();
    m_objects = std::make_unique<WindowObjects>();
}

WindowFolder::~WindowFolder() = default;

void WindowFolder::Restart() {
    m_objects.reset();
    m_objects = std::make_unique<WindowObjects>();
}

void WindowFolder::Release() const {
    // Opened for reading too, so that the write never waits for the held run to read.
    std::fstream(m_folder.Path() + "/release", std::ios::in | std::ios::out) << "go" << std::endl;
}

bool WindowFolder::HeardStop() const {
    return ReadFile(m_folder.Path() + "/heard") == "q\n";
}

void WindowFolder::Prepare(const ProgramFolder& folder) {
    Prepare(folder, Catalogue(), "");
}

void WindowFolder::Prepare(const ProgramFolder& folder, const Catalogue& catalogue,
                           const std::string& extraItems) {
    folder.AddFromBuild("convert");
    folder.AddFromBuild("config/ui.xml");
    folder.AddFromBuild("en/MVLanguage.so");
    folder.Write("config/config.ini", "[convert]\nRegPath=Software\\MorvaneTest\n");
    WriteCatalogue(folder.Path(), catalogue, extraItems);
    // The paced profile's pace: no extra word of a profile may read input at the native rate,
    // so the folder's stand-in ffmpeg adds that input option for it. The held profile's run
    // holds the release FIFO open (on descriptors convert leaves free: it hands ffmpeg the
    // output on one of its own), writes a little and reports half a second, then waits on
    // the FIFO, which the test writes, or a reader of its input writes on convert's "q" (and
    // records it).
    folder.Fifo("release");
    const std::string release = ShellQuote(folder.Path() + "/release");
    const std::string heard = ShellQuote(folder.Path() + "/heard");
    folder.WriteProgram(
        "ffmpeg-stand-in",
        "#!/bin/sh\n"
        "case \" $* \" in\n"
        "*' zerolatency '*) exec ffmpeg -re \"$@\" ;;\n"
        "*' fastdecode '*)\n"
        "    exec 8<> " +
            release +
            " 9<&0\n"
            "    for last in \"$@\"; do :; done\n"
            "    printf held > \"${last#file:}\"\n"
            "    printf 'frame=1\\ntotal_size=4\\nout_time_us=500000\\nbitrate=1kbits/s\\n"
            "progress=continue\\n'\n"
            "    { [ \"$(head -c 1 <&9)\" = q ] && echo q > " +
            heard +
            " && echo stop >&8; } "
            ">/dev/null 2>&1 &\n"
            "    read word <&8\n"
            "    exec 8>&- 9<&- ffmpeg \"$@\" </dev/null ;;\n"
            "esac\n"
            "exec ffmpeg \"$@\"\n");
}

void WindowFolder::WriteCatalogue(const std::string& programFolder, const Catalogue& catalogue,
                                  const std::string& extraItems) {
    TempDir plain;
    ASSERT_EQ(CEncodeProxy().Encode(plain.Write("pfile.xml", CatalogueXml(catalogue, extraItems)),
                                    programFolder + "/config/pfile.cf"),
              CEncodeProxy::Result::Ok);
}

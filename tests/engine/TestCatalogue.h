#pragma once

#include "profiles/ProfileCatalogue.h"
#include "profiles/XmlDocument.h"

// A video profile writing AVI and a sound profile writing WAV, with the "_new" rename postfix.
inline constexpr const char* kVideoAndSoundCatalogue = R"(<config>
  <product><parameter name="CFG_RENAME_POSTFIX" value="_new"/></product>
  <pfile>
    <item title="Video" type="video"><parameter name="extension" value="avi"/></item>
    <item title="Sound" type="audio"><parameter name="extension" value="wav"/></item>
  </pfile>
</config>)";

// A catalogue of its own, loaded from the given text, for the calls that are handed one; the
// process-wide catalogue is left alone.
class TestCatalogue {
public:
    explicit TestCatalogue(const char* xml) {
        XmlDocument document;
        document.OpenText(xml);
        m_catalogue.Load(document);
    }
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

    const ProfileCatalogue& Get() const { return m_catalogue; }

private:
    ProfileCatalogue m_catalogue;
};

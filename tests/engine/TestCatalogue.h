#pragma once

#include "profiles/ProfileCatalogue.h"
#include "profiles/XmlDocument.h"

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

#pragma once

#include "profiles/ProfileCatalogue.h"
#include "profiles/XmlDocument.h"

// The process-wide catalogue holds the given catalogue text for the life of the object.
class TestCatalogue {
public:
    explicit TestCatalogue(const char* xml) {
        XmlDocument document;
        document.OpenText(xml);
        ProfileCatalogue::GetInstance()->Load(document);
    }
    ~TestCatalogue() { ProfileCatalogue::Release(); }
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;
};

#pragma once

// The controls of the main window, by the ids its layout file and its captions use.
namespace ControlId {

constexpr int kSourcePath = 1000;
constexpr int kSourceBrowse = 1001;
constexpr int kOutputPath = 1002;
constexpr int kOutputBrowse = 1003;
constexpr int kProfileBox = 1004;
constexpr int kProgress = 1006;
constexpr int kConvert = 1007;
constexpr int kSourceLabel = 1009;
constexpr int kOutputLabel = 1010;
constexpr int kProfileLabel = 1011;
constexpr int kStatus = 1017;
constexpr int kTopButton1 = 1018;
constexpr int kTopButton2 = 1019;
constexpr int kTopButton3 = 1020;
constexpr int kLinkList = 1025;
constexpr int kTopButton4 = 1026;
constexpr int kTopButton5 = 1027;
constexpr int kSearchLabel = 1028;
constexpr int kSearchWords = 1029;
constexpr int kSearchButton = 1030;
constexpr int kHomeLink = 1032;
constexpr int kSeparator = 1033;
constexpr int kOpenFolder = 1034;  // OpenFolderOffer
constexpr int kDeletePart = 1035;  // DeletePartOffer, in the place of kOpenFolder
constexpr int kSourceFacts = 1036;
constexpr int kSourcePicture = 1037;
constexpr int kSizeLimitBox = 1038;
constexpr int kSizeLimitLabel = 1039;
constexpr int kQueue = 1040;  // QueuePanel, shown for several sources

}  // namespace ControlId

#pragma once

#include <string>

// One row of a LinkListCtrl. The visited flag lives as long as the list; nothing stores it.
struct LinkItem {
    int index = 0;  // 1-based; the list row is index - 1
    int visited = 0;
    std::string text;
    std::string url;
};

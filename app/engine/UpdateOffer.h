#pragma once

#include <functional>
#include <string>

// The daily offer of an update: due once a day, remembered in the registry value
// LastUpdateDate under the product's registry path.
class UpdateOffer {
public:
    // Today's date text; the default is TimeBean's date. Tests replace it.
    using DateSource = std::function<std::string()>;

    UpdateOffer();

    // 1 with the update URL when the offer is due today, else 0 (URL unchanged).
    int ShouldOffer(const std::string& registryPath, const std::string& updateUrl,
                    std::string& url) const;
    void MarkOffered(const std::string& registryPath);
    // A null source restores the default.
    void SetDateSource(DateSource source);

private:
    DateSource m_today;
};

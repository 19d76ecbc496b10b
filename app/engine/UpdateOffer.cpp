/*
 * Decides whether the daily update offer is due by comparing the date text stored under the
 * current user's registry path with today's date from a replaceable source, and stores today's
 * date once the offer has been made.
 */
#include "engine/UpdateOffer.h"

#include "mvutil/CRegUtil.h"
#include "mvutil/TimeBean.h"

namespace {

constexpr const char* kLastUpdateDate = "LastUpdateDate";

std::string Today() {
    return TimeBean().GetDateString();
}

}  // namespace

UpdateOffer::UpdateOffer() : m_today(Today) {}

int UpdateOffer::ShouldOffer(const std::string& registryPath, const std::string& updateUrl,
                             std::string& url) const {
    const std::string stored =
        CRegUtil().GetCStringRegSZValue(HKEY_CURRENT_USER, registryPath, kLastUpdateDate);
    // Any stored text that differs from today's, earlier or later, makes the offer due.
    if (stored == m_today()) {
        return 0;
    }
    url = updateUrl;
    return 1;
}

void UpdateOffer::MarkOffered(const std::string& registryPath) {
    CRegUtil().SaveCStringRegSZValue(HKEY_CURRENT_USER, registryPath, kLastUpdateDate, m_today());
}

void UpdateOffer::SetDateSource(DateSource source) {
    m_today = source ? std::move(source) : DateSource(Today);
}

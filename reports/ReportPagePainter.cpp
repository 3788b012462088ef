#include "ReportPagePainter.h"

#include "DatabaseError.h"
#include "ReportPages.h"
#include "SafeTextDocument.h"

ReportPagePainter::ReportPagePainter(const ReportPages& pages) : pages_(pages) {
    if (!pages.layoutComplete())
        throw DatabaseError(QStringLiteral("Rapor sayfaları hazır olmadan yazdırılamaz"));
    sections_ = pages.copySections();
}

ReportPagePainter::~ReportPagePainter() = default;

void ReportPagePainter::paintPage(QPainter& painter, int page) {
    std::vector<std::pair<int, std::unique_ptr<SafeTextDocument>>> previous;
    previous.swap(documents_);
    const auto itemDoc = [&](int item) -> SafeTextDocument& {
        auto it =
            std::find_if(previous.begin(), previous.end(), [item](const auto& d) { return d.first == item; });
        if (it != previous.end()) {
            documents_.push_back(std::move(*it));
        } else {
            const auto& section = *(*sections_)[pages_.items_[item].section->which()];
            documents_.emplace_back(item, pages_.prepareItem(item, pages_.placements_[item].y, section).doc);
        }
        return *documents_.back().second;
    };
    const auto marginDoc = [&](ReportTemplate::Section s) {
        return pages_.marginDocument(*(*sections_)[s], pages_.pageValues(page));
    };
    pages_.paintWith(painter, page, nullptr, itemDoc, marginDoc);
}

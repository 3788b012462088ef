#pragma once

#include "Connection.h"
#include "DataSource.h"
#include "EngineCatalogue.h"
#include "RecordSet.h"
#include "Report.h"
#include "ReportPages.h"
#include "ReportTemplate.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// A catalogue, the program's connection and one record set on it with its data source, a report on
// that data source, and scripted dialogs: what an index window gives its report.
struct ReportFixture {
    ScriptedDialogs dialogs;
    EngineCatalogue catalogue;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<RecordSet> rs;
    DataSource source;
    std::unique_ptr<Report> report;
    int scrolls = 0; // after-scroll events
    int counter = 0; // what the window's record counter would show: RecNo at the last after-scroll

    explicit ReportFixture(const QString& table, const QString& title) {
        connection = std::make_unique<Connection>();
        rs = std::make_unique<RecordSet>(*connection);
        rs->setSql(QStringLiteral("SELECT * FROM ") + table);
        source.setDataSet(rs.get());
        report = std::make_unique<Report>(title, &source);
        rs->afterScroll.connect([this] {
            ++scrolls;
            counter = rs->recNo();
        });
    }
    ~ReportFixture() {
        report.reset();
        source.setDataSet(nullptr);
        rs.reset();
        connection.reset();
    }

    static void writeTemplate(const QString& file, const ReportTemplate& t) { t.saveToFile(file); }

    static ReportTemplate simple(const QString& body, const QString& reportHeader = {}) {
        ReportTemplate t = ReportTemplate::blank();
        t.setSection(ReportTemplate::Body, body);
        if (!reportHeader.isEmpty())
            t.setSection(ReportTemplate::ReportHeader, reportHeader);
        t.setSection(ReportTemplate::PageFooter, QStringLiteral("Sayfa [#Sayfa] / [#Sayfalar]"));
        return t;
    }
};

// Runs fn on the top-level window named `name` once it is visible (from inside its modal loop). The
// watch ends with the returned object, so one that never fired cannot catch a later test's window.
[[nodiscard]] inline std::unique_ptr<QTimer> whenShown(const QString& name,
                                                       std::function<void(QWidget*)> fn) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, name, fn] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) {
                t->stop();
                fn(w);
                return;
            }
    });
    timer->start();
    return timer;
}

// The text of every page of a report, pages joined by form feeds.
inline QString allPagesText(ReportPages& pages) {
    pages.layoutAll();
    QStringList texts;
    for (int p = 0; p < pages.pageCount(); ++p)
        texts << pages.pageText(p);
    return texts.join(QLatin1Char('\f'));
}

// pdftotext's reading of a PDF, or a null string when the tool is not installed.
inline QString pdfText(const QString& pdf) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString withoutSpaces(QString s) {
    s.removeIf(
        [](QChar c) { return c.isSpace() || c == QChar::ParagraphSeparator || c == QLatin1Char('\f'); });
    return s;
}

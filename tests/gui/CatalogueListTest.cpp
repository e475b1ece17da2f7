// The catalogue window lists the participant's cards from the stand page by page, with the
// wait cursor and a progress bar while the further pages come.
#include "catalogue/ui/TNC_frm.h"
#include "support/GisStand.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using testutil::GisSessionEnv;
using testutil::GisStandShared;

TEST(CatalogueList, AllPagesComeWithProgressAndTheWaitCursor)
{
    GisStandShared& shared = GisStandShared::instance();
    ASSERT_TRUE(shared.ok);
    shared.stand.clearFaults();
    shared.stand.clearJournal();
    GisSessionEnv s(shared.stand, shared.certFolder, shared.thumbprint);
    s.control("/control/nk", QJsonObject{{"reset", true}});
    s.control("/control/nk", QJsonObject{{"inn", testutil::kParticipantInn}, {"generate", 2500}});
    TNC_frm form(s.dialogs, s.clock, CatalogueWindowLinks::of(*s.session, s.paths.file("feed.ini")));
    form.show();

    auto* bar = form.findChild<QProgressBar*>("pbList");
    ASSERT_NE(bar, nullptr);
    QList<QPair<int, int>> shown;
    bool busy = true;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        if (bar->isVisible()) {
            shown << qMakePair(value, bar->maximum());
            busy = busy && s.dialogs.busy();
        }
    });
    s.dialogs.queueAnswer(Answer::Ok); // "...увидеть их все?"
    QTest::mouseClick(form.findChild<QPushButton*>("btnListCards"), Qt::LeftButton);

    EXPECT_TRUE(s.dialogs.messages.first().text.contains("Вы уверены что хотите увидеть их все?"));
    EXPECT_EQ(form.findChild<QTableWidget*>("sgNK")->rowCount(), 2500);
    EXPECT_EQ(shown, (QList<QPair<int, int>>{{1000, 2500}, {2000, 2500}}));
    EXPECT_TRUE(busy);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(s.dialogs.busy());
    QStringList pages;
    for (const QJsonValue& p : s.requests("/nk/v4/product-list")) {
        const QUrlQuery q(QUrl(p.toObject().value("target").toString()).query());
        pages << q.queryItemValue("offset") + "/" + q.queryItemValue("limit");
    }
    EXPECT_EQ(pages, (QStringList{"0/1000", "1000/1000", "2000/500"}));
}

#include "ui/navtabstrip.h"

#include "device/navigation.h"

#include <algorithm>

NavTabStrip::NavTabStrip(QWidget *parent)
    : QTabBar(parent)
{
    setObjectName(QStringLiteral("NavTab1"));
    setExpanding(false);
    setDrawBase(true);
    for (int16_t page : kScreenOrder) {
        const int tab = addTab(QString());
        setTabData(tab, page);
        setTabVisible(tab, false);
    }
    // Qt makes the clicked tab current after reporting the click; by then the
    // view already shows that page, so no second selection follows.
    connect(this, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab >= 0)
            emit pageClicked(int16_t(tabData(tab).toInt()));
    });
    // Tabs changed from the keyboard select their page as a click would.
    connect(this, &QTabBar::currentChanged, this, [this](int tab) {
        if (!m_syncing && tab >= 0)
            emit pageClicked(int16_t(tabData(tab).toInt()));
    });
}

int NavTabStrip::tabOf(int16_t page)
{
    const auto it = std::find(kScreenOrder.begin(), kScreenOrder.end(), page);
    return it == kScreenOrder.end() ? -1 : int(it - kScreenOrder.begin());
}

void NavTabStrip::setCaption(int16_t page, const QString &caption)
{
    const int tab = tabOf(page);
    if (tab >= 0)
        setTabText(tab, caption);
}

void NavTabStrip::showView(const PageView &view, int16_t activePage)
{
    m_syncing = true;
    for (int16_t page : kScreenOrder) {
        // Qt 6.4 forgets a pending relayout when a tab is set to the
        // visibility it already has, so only changes are passed on.
        const int tab = tabOf(page);
        if (isTabVisible(tab) != view.tabVisible[page])
            setTabVisible(tab, view.tabVisible[page]);
    }
    const int active = tabOf(activePage);
    if (active >= 0 && isTabVisible(active))
        setCurrentIndex(active);
    m_syncing = false;
}

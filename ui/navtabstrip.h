#pragma once

#include <QTabBar>
#include <array>
#include <cstdint>

struct PageView;

// NavTab1: the strip of page tabs. The tabs carry the page indexes 1..5 in
// screen order 3, 1, 2, 4, 5; index 0 has no page and is never shown. The
// strip only reports clicks; which tabs show and which is active follow the
// navigation's view.
class NavTabStrip : public QTabBar
{
    Q_OBJECT
public:
    static constexpr std::array<int16_t, 5> kScreenOrder {3, 1, 2, 4, 5};

    explicit NavTabStrip(QWidget *parent = nullptr);

    void setCaption(int16_t page, const QString &caption);
    void showView(const PageView &view, int16_t activePage);
    // The screen position of a page's tab, -1 for a page without one.
    static int tabOf(int16_t page);

signals:
    // A tab was clicked, also the one already active: the page is read again.
    void pageClicked(int16_t page);

private:
    bool m_syncing = false;
};

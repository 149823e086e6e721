#pragma once
// A data-aware control (the grid, the navigator) on its own data source over
// a query, shown at a size of the window's. A failed fetch is shown as the
// window shows it.

#include <QObject>
#include <QSize>
#include <QTest>

#include "ui/DataSource.h"
#include "ui/ErrorBox.h"

template <class Control>
struct ShownControl {
    ui::TDataSource source;
    Control control;
    // focused: the control's window is made active and the control takes the focus.
    ShownControl(db::TIBQuery& query, QSize size, bool focused)
    {
        source.setDataSet(&query);
        control.setDataSource(&source);
        QObject::connect(&source, &ui::TDataSource::fetchFailed, &source, ui::showFailure);
        control.resize(size);
        control.show();
        if (focused) {
            control.activateWindow();
            control.setFocus();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&control));
    }
};

#pragma once
// TDBNavigator: four buttons (first, prior, next, last) that move the current
// row of the data source's query. Not a tab stop; no hints. A screen reader
// names the buttons "Első", "Előző", "Következő" and "Utolsó".

#include <array>

#include <QAbstractButton>
#include <QWidget>

#include "DataSource.h"

namespace ui {

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Kind { First, Prior, Next, Last };

    explicit TDBNavigator(QWidget* parent = nullptr);

    // Follows source (not owned; may be null).
    void setDataSource(TDataSource* source);
    QAbstractButton* button(Kind k) const { return buttons_[static_cast<int>(k)]; }

protected:
    // The buttons share the width equally, side by side.
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateButtons();
    void press(Kind k);

    TDataSource* source_ = nullptr;
    std::array<QAbstractButton*, 4> buttons_{};
};

}  // namespace ui

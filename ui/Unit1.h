#pragma once
// TForm1: the program's one window. Its controls come from Unit1.ui; the four
// database components are made before them, so that connecting can start
// while the controls are built, and the six handlers tie the controls to the
// database procedures.

#include <future>
#include <memory>

#include <QWidget>

#include "db/base/ConnectionSettings.h"
#include "db/components/IBDatabase.h"
#include "db/components/IBQuery.h"
#include "db/components/IBTransaction.h"
#include "ui/DataSource.h"
#include "ui_Unit1.h"

class QCloseEvent;
class QKeyEvent;

namespace ui {

// The controls GroupBox1, DBGrid1, DBNavigator2, GroupBox2, Memo2, Button3,
// Button1, Button2, GroupBox4 and Memo1 are public members from Ui_TForm1,
// owned by the window as its child widgets.
class TForm1 : public QWidget, public Ui_TForm1 {
    Q_OBJECT
public:
    // Sets Form1, makes the database components (making IBDatabase1 loads
    // the client library and throws db::EIBClientError when it cannot; Form1
    // is then reset) and starts connecting while the controls are built.
    // Finally runs FormCreate; its failure is shown in the error box and the
    // window is made all the same.
    explicit TForm1(const db::ConnectionSettings& settings, QWidget* parent = nullptr);
    // Destroys the controls first (the grid and the navigator hold the data
    // source), then DataSource1, IBQuery1, IBTransaction1 and IBDatabase1:
    // the reverse of their making.
    ~TForm1() override;

    // Made in this order; each lives as long as the window.
    std::unique_ptr<db::TIBDatabase> IBDatabase1;
    std::unique_ptr<db::TIBTransaction> IBTransaction1;
    std::unique_ptr<db::TIBQuery> IBQuery1;
    std::unique_ptr<TDataSource> DataSource1;

    // The handlers. Each may throw; the window runs them through guarded().
    void
    FormCreate();  // (once, from the constructor) finish connecting, then load the catalogue query
    void Button3Click();     // run the editor's statement, then log it
    void FormClose();        // disconnect (commits the pending work)
    void Button1Click();     // load the catalogue query
    void DBGrid1DblClick();  // append the selected field's value to the editor
    void Button2Click();     // close the window

protected:
    // Runs FormClose; the window closes only when it succeeded.
    void closeEvent(QCloseEvent* event) override;
    // The keys the controls leave to the window: Ctrl+Tab and
    // Ctrl+Shift+Tab move along the tab order (as Tab and Shift+Tab do
    // outside the grid); Ctrl+Enter in the editor presses Lekérdez, the
    // focus staying in the editor.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUpWindow();
    void makeComponents(const db::ConnectionSettings& settings);
    void bindControls();
    void connectHandlers();
    template <class Sender, class Signal>
    void bindHandler(Sender* sender, Signal signal, void (TForm1::*handler)());

    // The connection being made on a worker thread while the controls are
    // built; FormCreate waits for it. Declared last so that, should the
    // constructor fail half-way, it is waited for before the components go.
    std::future<void> connecting;
};

// The main window; set when its constructor starts, null when there is none.
extern TForm1* Form1;

}  // namespace ui

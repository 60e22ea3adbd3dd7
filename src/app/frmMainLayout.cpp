// frmMain: the controls and how they are laid out.
#include "app/Captions.h"
#include "app/CardTestTexts.h"
#include "app/IdentityFieldNames.h"
#include "app/LampWidget.h"
#include "app/LogView.h"
#include "app/SettingTips.h"
#include "app/StringTablePage.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"
#include "controls/ucTextScroll.h"
#include "keyboard/TextBoxEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using namespace WindowTexts;

namespace {
// Taken from the register map, so the Prefix, Postfix and OnRemove boxes accept no more characters
// than one text run there; a change to the map reaches the boxes by itself.
constexpr int kKeySequenceBytes = RegisterMap::kTextRun;
// The log shows this many lines at least, and takes the window's extra height.
constexpr int kLogLines = 4;
// buildLog asks for half of this as the log's minimum width, so 96 lets the window shrink until 48
// digits fit.
constexpr int kLogColumns = 96;

// Hands back the pointer it was given, so a control can be created, named and stored in one
// expression. The name matters beyond debugging: buildWindow finds controls by it to attach their
// tips.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Without a parent the label belongs to nobody until a layout that is installed on a widget takes
// it in.
QLabel* caption(const char* text, QWidget* parent = nullptr) {
    return new QLabel(QString::fromLatin1(text), parent);
}

// A caption that names its control: a screen reader says it when the control gets the focus.
template <std::size_t N> QComboBox* listOf(const char* name, const ListEntry (&entries)[N]) {
    // The value of each entry travels as item data, and SelectCombo and GetComboItemData work with
    // that value as well as the position. Reordering a table therefore keeps the values right, but
    // shifts the fixed indexes that Form_Load selects.
    auto* combo = named(new QComboBox, name);
    for (const ListEntry& e : entries)
        combo->addItem(QString::fromLatin1(e.text), e.itemData);
    return combo;
}

// Identity values read as fields: selectable, framed, wide enough for a typical answer.
IdentityField* identityValue(const char* name) {
    auto* label = named(new IdentityField, name);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Measured in the label's own font, so the minimum follows the desktop's font size; 12 pixels
    // are added to the bare text width.
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral("COM16 with 14400,N,8,1")) + 12);
    return label;
}

// Only the size is the caller's choice, the family is the system's fixed-pitch one: 10 points for
// the log, the window's own size for the filter pickers.
QFont fixedFont(int points) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    return f;
}

// The control-character list beside a key-sequence box shows only its drop-down button.
QComboBox* pickList(const char* name) {
    auto* combo = named(new QComboBox, name);
    // With this policy and a contents length of 0, the size hint ignores the items. That has to be
    // set before the width is fixed below, and it lets the list be filled later without growing.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(0);
    combo->setFixedWidth(combo->minimumSizeHint().width());
    return combo;
}
} // namespace

// Runs first in the constructor, because connectHandlers and Form_Load use the control pointers
// set here without testing them. Within it the pages, the command column and the log come before
// the tips and the tab order, which both need the finished widget tree.
void frmMain::buildWindow() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->addWidget(buildIdentity());

    auto* middle = new QHBoxLayout;
    // The order of the pages counts: Form_Load opens page 0, and holdSettings takes the state of
    // page 0 as the state of them all.
    SSTab1 = named(new QTabWidget, "SSTab1");
    SSTab1->addTab(buildMiscPage(), QStringLiteral("MISC"));
    SSTab1->addTab(buildFilterPage(), QStringLiteral("ID Filter"));
    SSTab1->addTab(buildFormatPage(), QStringLiteral("Format"));
    SSTab1->addTab(buildConvertPage(), QStringLiteral("Convert Table"));
    middle->addWidget(SSTab1, 1);
    middle->addLayout(buildCommandColumn());
    outer->addLayout(middle);

    buildLog();
    outer->addWidget(txtView, 1);
    setCentralWidget(central);

    m_progress = named(new QProgressBar, "progressBar");
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(true);
    // Wide enough for the longest step it names ("COM99 at 14400 bit/s", "Block 64 of 64").
    const int progressWidth =
        fontMetrics().horizontalAdvance(QStringLiteral("COM99 at 14400 bit/s")) +
        fontMetrics().horizontalAdvance(QLatin1Char('x')) * 4;
    m_progress->setMinimumWidth(progressWidth);
    // The larger of the two keeps the maximum from falling below the minimum. With an x of 6
    // pixels the cap is 180: a sample text of 120 gives 144 to 180, while one of 170 gives 194 for
    // both and so a fixed width.
    m_progress->setMaximumWidth(
        std::max(progressWidth, fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30));
    // An explicit hide outlasts the first show of the window, so the bar stays out of sight until
    // it is shown by name.
    m_progress->hide();
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addPermanentWidget(m_progress);
    m_source = named(new QLabel, "labSource");
    statusBar()->addWidget(m_source, 1);

    // Searches the whole tree by object name. A name without a match is passed over silently, so
    // renaming a control without its entry in the table loses the tip.
    for (const SettingTips::Tip& tip : SettingTips::kTips) {
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(tip.objectName)))
            widget->setToolTip(QString::fromLatin1(tip.text));
    }
    // The pickers carry numbered names and share one tip, so they are reached through the array;
    // both calls of buildFilterRows must have filled it by now.
    for (ucTextScroll* picker : oCardSNLen)
        picker->setToolTip(QString::fromLatin1(SettingTips::kFilterTip));
    for (const SettingTips::Tip& description : SettingTips::kCommandDescriptions) {
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(description.objectName)))
            widget->setAccessibleDescription(QString::fromLatin1(description.text));
    }

    TimerAutoRead.setObjectName(QStringLiteral("TimerAutoRead"));
    TimerAutoRead.setInterval(100);
    // One start gives one timeout, so ticks cannot pile up behind a slow card read; the timer has
    // to be started again for the next one. Nothing starts it here.
    TimerAutoRead.setSingleShot(true);

    setTabOrder();
}

QWidget* frmMain::buildIdentity() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    IdentityField* product = identityValue("labProduct");
    IdentityField* romSN = identityValue("labROMSN");
    IdentityField* romVersion = identityValue("labROMVersion");
    IdentityField* port = identityValue("labPort");
    labProduct = product;
    labROMSN = romSN;
    labROMVersion = romVersion;
    labPort = port;
    // These four texts only stand in while the window is built: Form_Load empties the fields
    // through ClearMsg before the constructor ends.
    labProduct->setText(QStringLiteral("TKL482"));
    labROMSN->setText(QStringLiteral("ROM-T0000"));
    labROMVersion->setText(QStringLiteral("V1.0R0"));
    labPort->setText(QStringLiteral("COM1"));
    const struct {
        const char* caption;
        IdentityField* field;
        int row;
        int column;
    } identity[] = {{"Product Name", product, 0, 0},
                    {"Firmware Serial Number", romSN, 0, 2},
                    {"Firmware Version", romVersion, 1, 0},
                    {"COM Port", port, 1, 2}};
    // Each value goes one column to the right of its caption: "COM Port" at row 1, column 2 puts
    // its field in column 3. Columns 1 and 3 thus hold the values and share the extra width, and
    // column 4 is left for the lamp.
    for (const auto& f : identity) {
        auto* label = caption(f.caption);
        label->setBuddy(f.field);
        IdentityFieldNames::name(f.field, label->text());
        grid->addWidget(label, f.row, f.column);
        grid->addWidget(f.field, f.row, f.column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    Shape1 = named(new LampWidget, "Shape1");
    // Form_Load shows the lamp again in test mode.
    Shape1->hide();
    grid->addWidget(Shape1, 0, 4, 2, 1, Qt::AlignCenter);
    return box;
}

QWidget* frmMain::buildMiscPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    cboBaudRate = named(new QComboBox, "cboBaudRate");
    // The code of a speed is the first code plus its position in kSpeeds, so the fifth speed,
    // index 4, which Form_Load selects, carries the first code + 4. Inserting or moving a speed in
    // that list changes the codes after it.
    int code = kFirstBaudRateCode;
    for (const QByteArray& speed : QByteArray(ReaderSession::kSpeeds).split(','))
        cboBaudRate->addItem(QString::fromLatin1(speed), code++);
    cboLanguage = listOf("cboLanguage", kLanguages);
    form->addRow(captionFor("BaudRate", cboBaudRate), cboBaudRate);
    form->addRow(captionFor("Language", cboLanguage), cboLanguage);
    chkUseRightKeypad = named(
        new QCheckBox(QStringLiteral("Using code matching to right numeral part of keyboard.")),
        "chkUseRightKeypad");
    form->addRow(chkUseRightKeypad);
    // Hidden but checked, so quick mode is on unless test mode brings the box into view and the
    // user clears it.
    chkQuickMode = named(new QCheckBox(QStringLiteral("Quick Mode")), "chkQuickMode");
    chkQuickMode->setChecked(true);
    chkQuickMode->hide();
    form->addRow(chkQuickMode);
    return page;
}

// Builds five rows for either filter tab. The row picks the caption, which both tabs share, while
// first + row picks the digits and the array slot: 0 fills slots 0 to 4, 5 fills 5 to 9.
QWidget* frmMain::buildFilterRows(int first) {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* frame = new QGroupBox(QStringLiteral("Card ID Filter"));
    auto* grid = new QGridLayout(frame);
    grid->addWidget(caption("Card Type"), 0, 0);
    grid->addWidget(caption("Range"), 0, 1);
    grid->addWidget(caption("Length"), 0, 2);
    for (int row = 0; row < 5; ++row) {
        const int i = first + row;
        const QByteArray index = QByteArray::number(i);
        auto* picker = new ucTextScroll;
        grid->addWidget(captionFor(kFilterRows[row], picker), row + 1, 0);
        picker->setObjectName(QStringLiteral("oCardSNLen_") + QString::number(i));
        picker->setFont(fixedFont(font().pointSize()));
        picker->setText(QString::fromLatin1(FilterDigits(i)));
        picker->setSelStart(1);
        // Comes after setText because the length is taken from the text: 8 characters select 8,
        // and the label below starts at 8 too. Scroll is not connected yet, so the label has to be
        // filled by hand here; afterwards it follows SelLength.
        picker->setSelLength(static_cast<int>(picker->Text().size()));
        oCardSNLen[i] = picker;
        grid->addWidget(picker, row + 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
        auto* length = new QLabel(QString::number(picker->Text().size()));
        length->setObjectName(QStringLiteral("labCardLen_") + QString::number(i));
        length->setAccessibleName(QString::fromLatin1(kFilterRows[row]) +
                                  QStringLiteral(" length"));
        // Room for three digits keeps the column steady while the number changes.
        length->setMinimumWidth(length->fontMetrics().horizontalAdvance(QStringLiteral("888")));
        labCardLen[i] = length;
        grid->addWidget(length, row + 1, 2);
    }
    grid->setColumnStretch(1, 1);
    pageLayout->addWidget(frame);
    pageLayout->addStretch(1);
    return page;
}

QWidget* frmMain::buildFilterPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    SSTab2 = named(new QTabWidget, "SSTab2");
    SSTab2->addTab(buildFilterRows(0), QStringLiteral("Hex Filter"));
    SSTab2->addTab(buildFilterRows(5), QStringLiteral("Dec Filter"));
    layout->addWidget(SSTab2);
    chkWithoutLeadingZeros = named(new QCheckBox(QStringLiteral("ID without leading zero(s)")),
                                   "chkWithoutLeadingZeros");
    chkWithoutLeadingZeros->setEnabled(false);
    layout->addWidget(chkWithoutLeadingZeros);
    layout->addStretch(1);
    return page;
}

QWidget* frmMain::buildFormatPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* package = new QGroupBox(QStringLiteral("Package"));
    auto* grid = new QGridLayout(package);
    // The box and the list are passed as references to the member pointers, so the call itself
    // sets txtPrefix, cboPrefix and the others.
    auto sequenceRow = [&](int row, const char* text, TextBoxEx*& box, const char* boxName,
                           QComboBox*& pick, const char* pickName) {
        box = named(new TextBoxEx, boxName);
        box->setMaxLength(kKeySequenceBytes);
        pick = pickList(pickName);
        // The box's editor is what takes the focus and what a screen reader names.
        auto* label = captionFor(text, box);
        if (auto* editor = box->focusProxy())
            editor->setAccessibleName(label->text());
        pick->setAccessibleName(label->text() + QStringLiteral(" control character"));
        grid->addWidget(label, row, 0);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(box, 1);
        pair->addWidget(pick);
        // Spans columns 1 to 3, of which column 3 stretches, so the sequence boxes widen with the
        // window while the delimiter list stays in column 1.
        grid->addLayout(pair, row, 1, 1, 3);
    };
    sequenceRow(0, "Prefix", txtPrefix, "txtPrefix", cboPrefix, "cboPrefix");
    sequenceRow(1, "Postfix", txtPostfix, "txtPostfix", cboPostfix, "cboPostfix");
    sequenceRow(2, "OnRemove", txtOnRemove, "txtOnRemove", cboOnRemove, "cboOnRemove");
    cboDelimiter = listOf("cboDelimiter", kDelimiters);
    grid->addWidget(captionFor("Delimiter", cboDelimiter), 3, 0);
    grid->addWidget(cboDelimiter, 3, 1);
    chkCardType = named(new QCheckBox(QStringLiteral("Display Card Type")), "chkCardType");
    chkOutputByTable =
        named(new QCheckBox(QStringLiteral("Output by String Table")), "chkOutputByTable");
    grid->addWidget(chkCardType, 4, 1);
    grid->addWidget(chkOutputByTable, 4, 2, 1, 2);
    grid->setColumnStretch(3, 1);
    layout->addWidget(package);

    auto* idGrid = new QGridLayout;
    cboCardNumericSys = listOf("cboCardNumericSys", kNumericSystems);
    cboCardIDSequence = listOf("cboCardIDSequence", kSequences);
    cboEMCardIDSequence = listOf("cboEMCardIDSequence", kSequences);
    idGrid->addWidget(captionFor("Card ID Numeric System", cboCardNumericSys), 0, 0);
    idGrid->addWidget(cboCardNumericSys, 1, 0, Qt::AlignTop);
    idGrid->addWidget(caption("Card ID Sequence"), 0, 1, 1, 2);
    idGrid->addWidget(captionFor("Mifare", cboCardIDSequence), 1, 1);
    idGrid->addWidget(cboCardIDSequence, 2, 1);
    idGrid->addWidget(captionFor("EM125K", cboEMCardIDSequence), 1, 2);
    idGrid->addWidget(cboEMCardIDSequence, 2, 2);
    idGrid->setColumnStretch(3, 1);
    // The visible captions say only "Mifare" and "EM125K", and the heading above them is tied to
    // neither list. The full names are set after captionFor, so they are the ones that stand.
    cboCardIDSequence->setAccessibleName(QStringLiteral("Card ID Sequence Mifare"));
    cboEMCardIDSequence->setAccessibleName(QStringLiteral("Card ID Sequence EM125K"));
    layout->addLayout(idGrid);
    layout->addStretch(1);
    return page;
}

// The string-table editor with the card read's button and AutoRead at the end of its row.
QWidget* frmMain::buildConvertPage() {
    // The page comes first because its button row takes in the two controls, which then belong to
    // it.
    m_table = new StringTablePage;
    cmdReadCardInfo = named(new QPushButton(QStringLiteral("Read")), "cmdReadCardInfo");
    chkAutoRead = named(new QCheckBox(QStringLiteral("AutoRead")), "chkAutoRead");
    cmdReadCardInfo->setEnabled(false);
    chkAutoRead->setChecked(true);
    m_table->buttonRow()->addWidget(cmdReadCardInfo);
    m_table->buttonRow()->addWidget(chkAutoRead);
    return m_table;
}

// The layout is returned without a parent; buildWindow adds it to the middle row, which takes it
// over, and the buttons get their parent widget once that row joins the outer layout.
QLayout* frmMain::buildCommandColumn() {
    auto* column = new QVBoxLayout;
    std::vector<QPushButton*> all;
    auto button = [&](const char* text, const char* name) {
        auto* b = named(new QPushButton(QString::fromLatin1(text)), name);
        b->setAutoDefault(false);
        column->addWidget(b);
        all.push_back(b);
        return b;
    };
    cmdAutoScan = button("&AutoScan", "cmdAutoScan");
    cmdOpen = button("&Open", "cmdOpen");
    cmdSave = button("&Save", "cmdSave");
    column->addSpacing(fontMetrics().height() / 2);
    cmdInitialize = button("&Default", "cmdInitialize");
    cmdShowTKL482 = button("&Read", "cmdShowTKL482");
    cmdApply = button("&Write", "cmdApply");
    cmdUndoWrite = button("&Undo Write", "cmdUndoWrite");
    cmdTest = button(CardTestTexts::kTestCaption, "cmdTest");
    column->addStretch(1);
    cmdExit = button("E&xit", "cmdExit");
    // The widest caption gets some air on both sides; every button of the column is as wide.
    int width = 0;
    // The test button counts even though it is hidden, so the column keeps its width when test
    // mode shows it. A widest hint of 90 pixels and an "MM" of 20 make every button at least 110
    // wide.
    for (const QPushButton* b : all)
        width = std::max(width, b->sizeHint().width());
    width += fontMetrics().horizontalAdvance(QStringLiteral("MM"));
    for (QPushButton* b : all)
        b->setMinimumWidth(width);
    // These commands need an open port, and ButtonsEnable turns them on when there is one; Undo
    // Write also waits for a backup. AutoScan, Open, Save and Exit stay usable from the start.
    cmdInitialize->setEnabled(false);
    cmdShowTKL482->setEnabled(false);
    cmdApply->setEnabled(false);
    cmdUndoWrite->setEnabled(false);
    cmdTest->setEnabled(false);
    cmdTest->hide();
    return column;
}

void frmMain::buildLog() {
    txtView = new LogView;
    txtView->setFont(fixedFont(10));
    const QFontMetrics fm(txtView->font());
    // The metrics must be those of the font set above. With a line spacing of 16 and a frame of 1
    // this gives 16 * 4 + 2 + 8 = 74 pixels.
    txtView->setMinimumHeight(fm.lineSpacing() * kLogLines + 2 * txtView->frameWidth() + 8);
    txtView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    txtView->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('0')) * kLogColumns / 2);
}

void frmMain::setTabOrder() {
    // The settings come first as built; then the commands top to bottom, then the log.
    const QList<QWidget*> chain = {cmdAutoScan, cmdOpen,      cmdSave, cmdInitialize, cmdShowTKL482,
                                   cmdApply,    cmdUndoWrite, cmdTest, cmdExit,       txtView};
    // Links neighbours pairwise, each call continuing from the widget the last one placed, so the
    // pairs must run in order. The class name is needed because this method hides the static one
    // of QWidget. Hidden or disabled buttons may stay in the chain, as Tab skips them.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

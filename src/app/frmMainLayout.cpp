// frmMain: the controls and how they are laid out.
#include "app/Captions.h"
#include "app/CardTestTexts.h"
#include "app/IdentityFieldNames.h"
#include "app/LampWidget.h"
#include "app/LogView.h"
#include "app/SettingTips.h"
#include "app/SettingsPages.h"
#include "app/StringTablePage.h"
#include "app/WindowTexts.h"
#include "app/frmMain.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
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
// The log shows this many lines at least, and takes the window's extra height.
constexpr int kLogLines = 3;
constexpr int kLogColumns = 96;

template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* caption(const char* text, QWidget* parent = nullptr) {
    return new QLabel(QString::fromLatin1(text), parent);
}

// Identity values read as fields: selectable, framed, wide enough for a typical answer.
IdentityField* identityValue(const char* name) {
    auto* label = named(new IdentityField, name);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral("COM16 with 14400,N,8,1")) + 12);
    return label;
}

QFont fixedFont(int points) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    return f;
}

} // namespace

void frmMain::buildWindow() {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->addWidget(buildIdentity());

    auto* middle = new QHBoxLayout;
    SSTab1 = named(new QTabWidget, "SSTab1");
    m_pages = new SettingsPages(this);
    SSTab1->addTab(m_pages->miscPage(), QStringLiteral("MISC"));
    SSTab1->addTab(m_pages->filterPage(), QStringLiteral("ID Filter"));
    SSTab1->addTab(m_pages->formatPage(), QStringLiteral("Format"));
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
    m_progress->setMaximumWidth(
        std::max(progressWidth, fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30));
    m_progress->hide();
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addPermanentWidget(m_progress);
    m_source = named(new QLabel, "labSource");
    m_source->setAccessibleName(QStringLiteral("Settings shown"));
    statusBar()->addWidget(m_source, 1);

    for (const SettingTips::Tip& tip : SettingTips::kTips) {
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(tip.objectName)))
            widget->setToolTip(QString::fromLatin1(tip.text));
    }
    // A command's description is also its tooltip, for those who see it.
    for (const SettingTips::Tip& description : SettingTips::kCommandDescriptions) {
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(description.objectName))) {
            widget->setAccessibleDescription(QString::fromLatin1(description.text));
            widget->setToolTip(QString::fromLatin1(description.text));
        }
    }
    // The two Read buttons tell themselves apart.
    cmdShowTKL482->setAccessibleName(QStringLiteral("Read settings"));
    cmdReadCardInfo->setAccessibleName(QStringLiteral("Read card"));
    cmdReadCardInfo->setAccessibleDescription(QStringLiteral(
        "Reads the card lying on the reader into the Card Type and Card ID fields."));
    cmdReadCardInfo->setToolTip(cmdReadCardInfo->accessibleDescription());
    m_progress->setAccessibleName(QStringLiteral("Progress"));

    TimerAutoRead.setObjectName(QStringLiteral("TimerAutoRead"));
    TimerAutoRead.setInterval(100);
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
    Shape1->hide();
    grid->addWidget(Shape1, 0, 4, 2, 1, Qt::AlignCenter);
    return box;
}

// The string-table editor with the card read's button and AutoRead at the end of its row.
QWidget* frmMain::buildConvertPage() {
    m_table = new StringTablePage;
    cmdReadCardInfo = named(new QPushButton(QStringLiteral("Read")), "cmdReadCardInfo");
    chkAutoRead = named(new QCheckBox(QStringLiteral("AutoRead")), "chkAutoRead");
    cmdReadCardInfo->setEnabled(false);
    chkAutoRead->setChecked(true);
    m_table->buttonRow()->addWidget(cmdReadCardInfo);
    m_table->buttonRow()->addWidget(chkAutoRead);
    return m_table;
}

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
    cmdBackups = button("Bac&kups...", "cmdBackups");
    cmdTest = button(CardTestTexts::kTestCaption, "cmdTest");
    column->addStretch(1);
    cmdExit = button("E&xit", "cmdExit");
    // The widest caption gets some air on both sides; every button of the column is as wide.
    int width = 0;
    for (const QPushButton* b : all)
        width = std::max(width, b->sizeHint().width());
    width += fontMetrics().horizontalAdvance(QStringLiteral("MM"));
    for (QPushButton* b : all)
        b->setMinimumWidth(width);
    cmdInitialize->setEnabled(false);
    cmdShowTKL482->setEnabled(false);
    cmdApply->setEnabled(false);
    cmdUndoWrite->setEnabled(false);
    cmdBackups->setEnabled(false);
    cmdTest->setEnabled(false);
    cmdTest->hide();
    return column;
}

void frmMain::buildLog() {
    txtView = new LogView;
    txtView->setFont(fixedFont(10));
    const QFontMetrics fm(txtView->font());
    txtView->setMinimumHeight(fm.lineSpacing() * kLogLines + 2 * txtView->frameWidth() + 8);
    txtView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    txtView->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('0')) * kLogColumns / 2);
}

void frmMain::setTabOrder() {
    // The settings come first as built; then the commands top to bottom, then the log.
    const QList<QWidget*> chain = {cmdAutoScan,   cmdOpen,  cmdSave,      cmdInitialize,
                                   cmdShowTKL482, cmdApply, cmdUndoWrite, cmdBackups,
                                   cmdTest,       cmdExit,  txtView};
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

#include "app/SettingsPages.h"

#include "app/Captions.h"
#include "app/PickerAccessible.h"
#include "app/SettingTips.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "config/model/ReaderSpeeds.h"
#include "config/model/RegisterMap.h"
#include "controls/ucTextScroll.h"
#include "keyboard/AsciiName.h"
#include "keyboard/ControlCharNames.h"
#include "keyboard/TextBoxEx.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace WindowTexts;

namespace {
constexpr int kKeySequenceBytes = RegisterMap::kTextRun;
constexpr int kDelimitersWithNone = 5;
// Marks the entry a list adds for a value that none of its own entries stands for.
constexpr int kOutsideRole = Qt::UserRole + 1;

template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* caption(const char* text) {
    return new QLabel(QString::fromLatin1(text));
}

template <std::size_t N> QComboBox* listOf(const char* name, const ListEntry (&entries)[N]) {
    auto* combo = named(new QComboBox, name);
    for (const ListEntry& e : entries)
        combo->addItem(QString::fromLatin1(e.text), e.itemData);
    return combo;
}

QFont fixedFont(int points) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    return f;
}

// The control-character list beside a key-sequence box shows only its drop-down button.
QComboBox* pickList(const char* name) {
    auto* combo = named(new QComboBox, name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(0);
    combo->setFixedWidth(combo->minimumSizeHint().width());
    return combo;
}

QList<WindowRules::ComboEntry> entriesOf(const QComboBox* combo) {
    QList<WindowRules::ComboEntry> entries;
    entries.reserve(combo->count());
    for (int i = 0; i < combo->count(); ++i)
        entries.append({combo->itemText(i), combo->itemData(i).toInt()});
    return entries;
}

bool isOutside(const QComboBox* list, int index) {
    return index >= 0 && list->itemData(index, kOutsideRole).toBool();
}

// The list's own entries, without one added for a value outside it.
int ownEntries(const QComboBox* list) {
    int n = 0;
    for (int i = 0; i < list->count(); ++i)
        n += isOutside(list, i) ? 0 : 1;
    return n;
}

void removeOutsideEntries(QComboBox* list) {
    for (int i = list->count() - 1; i >= 0; --i)
        if (isOutside(list, i))
            list->removeItem(i);
}
} // namespace

SettingsPages::SettingsPages(QObject* parent) : QObject(parent) {
    PickerAccessible::install();
    setObjectName(QStringLiteral("settingsPages"));
    m_misc = buildMiscPage();
    m_filter = buildFilterPage();
    m_format = buildFormatPage();
    for (QWidget* page : {m_misc, m_filter, m_format})
        for (const SettingTips::Tip& tip : SettingTips::kTips)
            if (auto* widget = page->findChild<QWidget*>(QString::fromLatin1(tip.objectName)))
                widget->setToolTip(QString::fromLatin1(tip.text));
    connectEdits();
}

QWidget* SettingsPages::buildMiscPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    cboBaudRate = named(new QComboBox, "cboBaudRate");
    int code = kFirstBaudRateCode;
    for (const qint32 speed : ReaderSpeeds::All())
        cboBaudRate->addItem(QString::number(speed), code++);
    cboLanguage = listOf("cboLanguage", kLanguages);
    form->addRow(captionFor("BaudRate", cboBaudRate), cboBaudRate);
    form->addRow(captionFor("Language", cboLanguage), cboLanguage);
    chkUseRightKeypad = named(
        new QCheckBox(QStringLiteral("Using code matching to right numeral part of keyboard.")),
        "chkUseRightKeypad");
    form->addRow(chkUseRightKeypad);
    chkQuickMode = named(new QCheckBox(QStringLiteral("Quick Mode")), "chkQuickMode");
    chkQuickMode->setChecked(true);
    chkQuickMode->hide();
    form->addRow(chkQuickMode);
    return page;
}

QWidget* SettingsPages::buildFilterRows(int first) {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    // The two pages have the same rows: a screen reader names each by its page too.
    const QString pageName = first == 0 ? QStringLiteral("Hex") : QStringLiteral("Dec");
    auto* frame = new QGroupBox(QStringLiteral("Card ID Filter"));
    frame->setAccessibleName(pageName + QStringLiteral(" Card ID Filter"));
    auto* grid = new QGridLayout(frame);
    grid->addWidget(caption("Card Type"), 0, 0);
    grid->addWidget(caption("Range"), 0, 1);
    grid->addWidget(caption("Length"), 0, 2);
    for (int row = 0; row < 5; ++row) {
        const int i = first + row;
        auto* picker = new ucTextScroll;
        grid->addWidget(captionFor(kFilterRows[row], picker), row + 1, 0);
        const QString rowName =
            pageName + QStringLiteral(" Filter ") + QString::fromLatin1(kFilterRows[row]);
        picker->setAccessibleName(rowName);
        picker->setObjectName(QStringLiteral("oCardSNLen_") + QString::number(i));
        picker->setFont(fixedFont(QApplication::font().pointSize()));
        picker->setText(QString::fromLatin1(FilterDigits(i)));
        picker->setSelStart(1);
        picker->setSelLength(static_cast<int>(picker->Text().size()));
        picker->setToolTip(QString::fromLatin1(SettingTips::kFilterTip));
        oCardSNLen[i] = picker;
        grid->addWidget(picker, row + 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
        auto* length = new QLabel(QString::number(picker->Text().size()));
        length->setObjectName(QStringLiteral("labCardLen_") + QString::number(i));
        length->setAccessibleName(rowName + QStringLiteral(" length"));
        length->setMinimumWidth(length->fontMetrics().horizontalAdvance(QStringLiteral("888")));
        labCardLen[i] = length;
        grid->addWidget(length, row + 1, 2);
    }
    grid->setColumnStretch(1, 1);
    pageLayout->addWidget(frame);
    pageLayout->addStretch(1);
    return page;
}

QWidget* SettingsPages::buildFilterPage() {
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

QWidget* SettingsPages::buildFormatPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* package = new QGroupBox(QStringLiteral("Package"));
    auto* grid = new QGridLayout(package);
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
        // A drop-down list is named on the desktop's accessibility bus by the label it belongs
        // to, not by its accessible name: an unseen caption of its own, or all three would be
        // "Package".
        auto* pickCaption = new QLabel(pick->accessibleName(), package);
        pickCaption->setBuddy(pick);
        pickCaption->hide();
        grid->addWidget(label, row, 0);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(box, 1);
        pair->addWidget(pick);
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
    cboCardIDSequence->setAccessibleName(QStringLiteral("Card ID Sequence Mifare"));
    cboEMCardIDSequence->setAccessibleName(QStringLiteral("Card ID Sequence EM125K"));
    layout->addLayout(idGrid);
    layout->addStretch(1);
    return page;
}

void SettingsPages::connectEdits() {
    const auto edit = [this] {
        if (m_updating == 0)
            emit edited();
    };
    for (QComboBox* c : {cboBaudRate, cboDelimiter, cboLanguage})
        connect(c, &QComboBox::currentIndexChanged, this, edit);
    for (QCheckBox* c : {chkCardType, chkOutputByTable})
        connect(c, &QCheckBox::clicked, this, edit);
    for (TextBoxEx* t : {txtPrefix, txtPostfix, txtOnRemove})
        connect(t, &TextBoxEx::Change, this, edit);
    // Scroll of a filter: its length label follows the picker.
    for (int i = 0; i < kFilterCount; ++i)
        connect(oCardSNLen[i], &ucTextScroll::Scroll, this, [this, i, edit] {
            labCardLen[i]->setText(QString::number(oCardSNLen[i]->SelLength()));
            QAccessibleValueChangeEvent moved(oCardSNLen[i], oCardSNLen[i]->SelStart());
            QAccessible::updateAccessibility(&moved);
            edit();
        });
    const struct {
        QComboBox* list;
        TextBoxEx* box;
    } pairs[] = {{cboPrefix, txtPrefix}, {cboPostfix, txtPostfix}, {cboOnRemove, txtOnRemove}};
    for (const auto& p : pairs)
        connect(p.list, &QComboBox::activated, this,
                [this, p] { InsertControlChar(p.list, p.box); });

    const auto change = [this] {
        if (m_updating == 0)
            emit changed();
    };
    for (QComboBox* c : {cboBaudRate, cboDelimiter, cboLanguage, cboCardNumericSys,
                         cboCardIDSequence, cboEMCardIDSequence})
        connect(c, &QComboBox::currentIndexChanged, this, change);
    for (QCheckBox* c : {chkCardType, chkOutputByTable, chkUseRightKeypad, chkWithoutLeadingZeros})
        connect(c, &QCheckBox::toggled, this, change);
    for (TextBoxEx* t : {txtPrefix, txtPostfix, txtOnRemove})
        connect(t, &TextBoxEx::Change, this, change);
    for (ucTextScroll* picker : oCardSNLen)
        connect(picker, &ucTextScroll::Scroll, this, change);
}

void SettingsPages::showFirstPages() {
    SSTab2->setCurrentIndex(0);
}

void SettingsPages::clearKeySequences() {
    for (TextBoxEx* t : {txtPrefix, txtPostfix, txtOnRemove})
        t->setText({});
}

void SettingsPages::selectDefaults() {
    cboBaudRate->setCurrentIndex(4);
    cboLanguage->setCurrentIndex(5);
    cboDelimiter->setCurrentIndex(0);
    cboCardNumericSys->setCurrentIndex(0);
    cboCardIDSequence->setCurrentIndex(0);
    cboEMCardIDSequence->setCurrentIndex(0);
}

void SettingsPages::clearSelections() {
    for (QComboBox* list : {cboBaudRate, cboLanguage, cboDelimiter})
        list->setCurrentIndex(-1);
}

void SettingsPages::fillControlCharLists() {
    for (QComboBox* list : {cboPrefix, cboPostfix, cboOnRemove})
        InitASCIIChars(list, -1);
}

bool SettingsPages::quickMode() const {
    return chkQuickMode->isChecked();
}

void SettingsPages::startQuickMode(bool bShown) {
    chkQuickMode->setChecked(true);
    chkQuickMode->setVisible(bShown);
}

// A value none of the list's entries stands for gets an entry of its own that says so, selected:
// what the list shows is what Write sends, and the user can choose it again after choosing
// another. The entry goes when the list shows the next record.
bool SettingsPages::showListValue(QComboBox* list, qint32 value) {
    removeOutsideEntries(list);
    if (SelectCombo(list, value))
        return true;
    list->addItem(QStringLiteral("%1 (not in the list)").arg(value), value);
    list->setItemData(list->count() - 1, true, kOutsideRole);
    list->setCurrentIndex(list->count() - 1);
    return false;
}

bool SettingsPages::show(const ReaderConfig& c) {
    ++m_updating;
    const struct {
        QComboBox* list;
        qint32 value;
        const char* notFound;
    } lists[] = {
        {cboLanguage, c.Language, kLanguageNotFound},
        {cboBaudRate, c.BaudRate, kBaudRateNotFound},
        {cboDelimiter, c.Delimiter, kDelimiterNotFound},
        {cboCardNumericSys, c.CardIDNumericSystem, kNumericSystemNotFound},
        {cboCardIDSequence, c.CardIDNumericSequence, kSequenceNotFound},
        {cboEMCardIDSequence, c.EMCardIDNumericSequence, kSequenceNotFound},
    };
    // A value no entry stands for is reported and shown as an entry of its own, to be written
    // back as it is; every other control is filled all the same, so none keeps a stale value.
    bool allShown = true;
    for (const auto& l : lists) {
        if (!showListValue(l.list, l.value)) {
            emit message(l.notFound);
            allShown = false;
        }
    }
    chkCardType->setChecked(c.DisplayCardType);
    chkOutputByTable->setChecked(c.CardSNConvert);
    chkUseRightKeypad->setChecked(c.UseRightKeypad);
    for (int i = 0; i < kFilterCount; ++i) {
        const CardFilter f = WindowRules::PickerFilter(c.Filter[i], RegisterMap::kFilterMax[i]);
        oCardSNLen[i]->setSelStart(f.Start);
        oCardSNLen[i]->setSelLength(f.Length);
    }
    txtPrefix->setText(c.Prefix);
    txtPostfix->setText(c.Postfix);
    txtOnRemove->setText(c.OnRemove);
    chkWithoutLeadingZeros->setChecked(c.IDWithoutLeadingZeros);
    --m_updating;
    return allShown;
}

bool SettingsPages::save(ReaderConfig& c, bool bReport) {
    const struct {
        QComboBox* list;
        qint32* field;
        bool fromList;
        const char* notFound;
    } lists[] = {
        {cboLanguage, &c.Language, false, kLanguageNotFound},
        {cboBaudRate, &c.BaudRate, true, kBaudRateNotFound},
        {cboDelimiter, &c.Delimiter, false, kDelimiterNotFound},
        {cboCardNumericSys, &c.CardIDNumericSystem, false, kNumericSystemNotFound},
        {cboCardIDSequence, &c.CardIDNumericSequence, false, kSequenceNotFound},
        {cboEMCardIDSequence, &c.EMCardIDNumericSequence, false, kSequenceNotFound},
    };
    for (const auto& l : lists) {
        if (!GetComboItemData(l.list, *l.field, l.fromList)) {
            if (bReport)
                emit message(l.notFound);
            return false;
        }
    }
    c.DisplayCardType = chkCardType->isChecked();
    c.CardSNConvert = chkOutputByTable->isChecked();
    c.UseRightKeypad = chkUseRightKeypad->isChecked();
    for (int i = 0; i < kFilterCount; ++i)
        c.Filter[i] = {oCardSNLen[i]->SelStart(), oCardSNLen[i]->SelLength()};
    c.Prefix = txtPrefix->Text();
    c.Postfix = txtPostfix->Text();
    c.OnRemove = txtOnRemove->Text();
    c.IDWithoutLeadingZeros = chkWithoutLeadingZeros->isChecked();
    return true;
}

void SettingsPages::setFirmware(const QByteArray& romSN, const QByteArray& romVersion) {
    chkWithoutLeadingZeros->setEnabled(false);
    if (romVersion.isEmpty())
        return;
    const double number = WindowRules::FirmwareVersionNumber(romVersion);
    if (WindowRules::LeadingZerosOffered(number))
        chkWithoutLeadingZeros->setEnabled(true);
    const int own = ownEntries(cboDelimiter);
    if (!WindowRules::NoneDelimiterOffered(romSN, number) || own >= kDelimitersWithNone)
        return;
    ++m_updating;
    const bool shownOutside = isOutside(cboDelimiter, cboDelimiter->currentIndex());
    cboDelimiter->insertItem(own, QString::fromLatin1(kNoneDelimiter.text),
                             kNoneDelimiter.itemData);
    // A delimiter 3 the list showed as a value of its own is shown by its entry now; nothing
    // else is touched, so edits not yet written stay.
    if (shownOutside && cboDelimiter->currentData().toInt() == kNoneDelimiter.itemData) {
        cboDelimiter->setCurrentIndex(own);
        removeOutsideEntries(cboDelimiter);
    }
    --m_updating;
}

bool SettingsPages::SelectCombo(QComboBox* oCombo, qint32 lItemData) {
    const auto choice =
        WindowRules::SelectComboIndex(entriesOf(oCombo), oCombo->currentIndex(), lItemData);
    oCombo->setCurrentIndex(choice.index);
    return choice.found;
}

bool SettingsPages::GetComboItemData(QComboBox* oCombo, qint32& lItemData, bool bFromList) {
    const auto value =
        WindowRules::ComboItemValue(entriesOf(oCombo), oCombo->currentIndex(), bFromList);
    if (!value)
        return false;
    lItemData = *value;
    return true;
}

void SettingsPages::InitASCIIChars(QComboBox* oComboBox, qint16 iChar) {
    oComboBox->clear();
    oComboBox->setCurrentIndex(-1);
    int selected = -1;
    for (int k = 0; k < ControlCharNames::kCount; ++k) {
        oComboBox->addItem(GetASCIIName(static_cast<quint8>(k)), k);
        if (k == iChar)
            selected = oComboBox->count() - 1;
    }
    // Adding to an empty list selects its first entry; the list starts as asked.
    oComboBox->setCurrentIndex(selected);
}

void SettingsPages::InsertControlChar(QComboBox* oCombo, TextBoxEx* box) {
    const int index = oCombo->currentIndex();
    if (index < 0)
        return;
    box->setSelText(QByteArray(1, static_cast<char>(oCombo->itemData(index).toInt())));
}

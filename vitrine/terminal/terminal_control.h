#pragma once
// The drawn terminal screen: one 5250 display of a session, painted cell by cell from the
// emulator's screen, and the keyboard, pointer, clipboard and soft-keyboard input that goes
// back into it. It has no child items and no text boxes.
//
//   TerminalControl {
//       session: tab.terminal      // a TerminalSessionViewModel
//       paletteName: root.paletteName
//   }
//
// The session is the one place of the state: the control draws its emulator, follows its
// screen version, sends attention keys through its key command, writes its notices into it
// and, after a local edit, has it take the emulator's state in (RefreshStatus), all in C++.
// QML binds the session's properties and copies nothing back. Without a session (tests, the
// benchmarks) the emulator, screen version and key command are set directly, and the notice
// stays on the control.
//
// Layout (terminal_control.cpp): the font is fitted to the item so that the whole screen
// shows, then multiplied by the user's zoom; a grid larger than the item pans instead.
// Drawing (terminal_control_render.cpp): Render paints the item in QQuickPaintedItem::paint
// and offscreen pictures in RenderToImage, so both show the same pixels. Each row is kept as
// a picture until its cells or the geometry change; a paint copies the pictures and draws the
// cursor and the marks over them, and a change repaints only the rows and cells it touched (a
// blink: the cursor's cell). Input
// (terminal_control_input.cpp): a key the key map knows is an attention key (sent through
// keyCommand) or a local editing action on the emulator, and then types nothing; other keys
// type their text. A tap on a function-key legend presses that key, other taps move the
// cursor, a drag selects a block of cells or pans a zoomed screen.
//
// Everything runs on the UI thread. The emulator is read there; its screen lock keeps a
// render consistent while a record is being applied.

#include "keel/terminal/screen_token.h"
#include "keel/terminal/terminal_emulator.h"
#include "keel/terminal/terminal_key.h"
#include "vitrine/terminal/glyph_sprites.h"
#include "vitrine/terminal/terminal_emulator_metatype.h"
#include "vitrine/terminal/terminal_key_map.h"
#include "vitrine/terminal/terminal_palette.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/terminal/terminal_text_input_client.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>
#include <vector>

class QPainter;

namespace vitrine {

class VITRINE_EXPORT TerminalControl : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vitrine::TerminalSessionViewModel* session READ Session WRITE SetSession NOTIFY sessionChanged)
    Q_PROPERTY(keel::TerminalEmulator* emulator READ Emulator WRITE SetEmulator NOTIFY emulatorChanged)
    // The name of a built-in TerminalPalette; an unknown name draws with the default.
    Q_PROPERTY(QString paletteName READ PaletteName WRITE SetPaletteName NOTIFY paletteNameChanged)
    Q_PROPERTY(int screenVersion READ ScreenVersion WRITE SetScreenVersion NOTIFY screenVersionChanged)
    // A Command or AsyncCommand; executed with a keel::TerminalKey.
    Q_PROPERTY(QObject* keyCommand READ KeyCommand WRITE SetKeyCommand NOTIFY keyCommandChanged)
    // The last notice of the control's editing (the session's notice while one is set).
    Q_PROPERTY(QString notice READ Notice NOTIFY noticeChanged)
    // The emulator's insert mode.
    Q_PROPERTY(bool isInsertMode READ IsInsertMode NOTIFY isInsertModeChanged)
    // 1 draws the guide ruler through the cursor; any other value none.
    Q_PROPERTY(int guideMode READ GuideMode WRITE SetGuideMode NOTIFY guideModeChanged)
    Q_PROPERTY(double zoom READ Zoom WRITE SetZoom NOTIFY zoomChanged)
    Q_PROPERTY(double minimumFontSize READ MinimumFontSize WRITE SetMinimumFontSize NOTIFY minimumFontSizeChanged)
    // Results of the last layout.
    Q_PROPERTY(double fontSize READ FontSize NOTIFY layoutChanged)
    Q_PROPERTY(bool isPanMode READ IsPanMode NOTIFY layoutChanged)
    Q_PROPERTY(QPointF offset READ Offset NOTIFY layoutChanged)
    Q_PROPERTY(bool hasSelection READ HasSelection NOTIFY selectionChanged)

public:
    // A cell of the screen, 1-based.
    struct Cell {
        int row = 0;
        int column = 0;
        bool operator==(const Cell&) const = default;
    };

    static constexpr std::chrono::milliseconds BlinkInterval{500};
    static constexpr double MinimumZoom = 1.0;
    static constexpr double MaximumZoom = 6.0;
    // Zoom change per wheel notch with Control held.
    static constexpr double ZoomStep = 0.25;
    // Qt's angle delta of one wheel notch (eighths of a degree).
    static constexpr double WheelNotch = 120.0;

    // The notices the control writes; the typing results have one each (Ok clears the notice).
    static constexpr const char* KeyboardLockedKey = "TerminalKeyboardLocked";
    static constexpr const char* NotInputFieldKey = "TerminalNotInputField";
    static constexpr const char* CharacterRejectedKey = "TerminalCharacterRejected";
    static constexpr const char* FieldFullKey = "TerminalFieldFull";
    static constexpr const char* InsertFullKey = "TerminalInsertFull";
    static constexpr const char* NotInCodePageKey = "TerminalNotInCodePage";
    static constexpr const char* NothingSelectedKey = "TerminalNothingSelected";
    static constexpr const char* RowsCopiedKey = "TerminalRowsCopied"; // {0}: rows
    static constexpr const char* ClipboardEmptyKey = "TerminalClipboardEmpty";
    static constexpr const char* PasteRejectedKey = "TerminalPasteRejected"; // {0}: characters
    static constexpr const char* PastedKey = "TerminalPasted";

    explicit TerminalControl(QQuickItem* parent = nullptr);
    ~TerminalControl() override;

    // ---- bindable properties ----

    TerminalSessionViewModel* Session() const { return m_session.data(); }
    void SetSession(TerminalSessionViewModel* session);
    keel::TerminalEmulator* Emulator() const { return m_emulator; }
    void SetEmulator(keel::TerminalEmulator* emulator);
    const TerminalPalette& Palette() const { return *m_palette; }
    void SetPalette(const TerminalPalette& palette) { SetPaletteName(palette.Name()); }
    const QString& PaletteName() const { return m_paletteName; }
    void SetPaletteName(const QString& name);
    int ScreenVersion() const { return m_screenVersion; }
    void SetScreenVersion(int version);
    QObject* KeyCommand() const { return m_keyCommand.data(); }
    void SetKeyCommand(QObject* command);
    QString Notice() const;
    void SetNotice(const QString& notice);
    // The notice as a message, said again in the new language after a switch (the session's
    // own, when the control has one).
    void ShowNotice(const platform::LocalizedMessage& notice);
    bool IsInsertMode() const { return m_isInsertMode; }
    int GuideMode() const { return m_guideMode; }
    void SetGuideMode(int mode);
    double Zoom() const { return m_zoom; }
    // As given; only the control's own changes (wheel) are clamped to 1.0-6.0.
    void SetZoom(double zoom);
    double MinimumFontSize() const { return m_minimumFontSize; }
    void SetMinimumFontSize(double size);

    // ---- layout ----

    // The width and height of one cell at font size 1, measured once for the process.
    static QSizeF UnitCellSize();
    // The face every terminal control draws with, at no particular size.
    static const QFont& BaseFont();
    // The underline's thickness in pixels at a font size: size / 14 rounded half to even, at
    // least 1.
    static int UnderlineThickness(double fontSize);

    double FontSize() const { return m_fontSize; }
    bool IsPanMode() const { return m_isPanMode; }
    QPointF Offset() const { return m_offset; }
    double CellWidth() const { return m_cellWidth; }
    double CellHeight() const { return m_cellHeight; }
    // The top-left corner of cell (1, 1) in item coordinates.
    QPointF Origin() const { return {m_originX, m_originY}; }

    // Fits the grid to a width and height (the item's, on every layout).
    void ArrangeGrid(double width, double height);
    // The rectangle of a 1-based cell; empty before the first layout.
    QRectF CellRect(int row, int column) const;
    QRectF CursorRect() const;
    // Zoom 1 and no pan offset.
    Q_INVOKABLE void resetZoom() { ResetZoom(); }
    void ResetZoom();
    // Moves the pan offset by a pointer movement (the screen follows the pointer), then lays
    // out again, which keeps the grid from leaving a gap at an edge.
    void PanBy(QPointF delta);

    // ---- drawing ----

    // Paints the whole item: the same routine for the item and for offscreen pictures.
    void Render(QPainter& painter);
    // The item as a picture of its current size.
    QImage RenderToImage(qreal devicePixelRatio = 1.0);
    void paint(QPainter* painter) override;
    // Glyphs copied from sprites where that gives the same pixels (on by default); off, every
    // glyph is drawn by Qt. For the tests that compare the two.
    static void SetGlyphSpritesEnabled(bool enabled);
    // The legends found by the last render.
    const QList<keel::ScreenToken>& Tokens() const { return m_tokens; }
    bool IsCursorPhaseVisible() const { return m_cursorVisible; }

    // ---- input ----

    // The cell under a point in item coordinates, or none outside the grid.
    std::optional<Cell> HitTest(QPointF point) const;
    // Clears the notice, then executes the key command with the key when it can execute.
    void SendAid(keel::TerminalKey key);
    // Each returns whether the input was handled.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool OnTextInput(const QString& text);
    bool OnPointerPressed(QPointF point);
    void OnPointerMoved(QPointF point);
    void OnPointerReleased();
    bool OnPointerWheelChanged(double notches, Qt::KeyboardModifiers modifiers);

    // The selected block as text, without the contents of non-display fields.
    QCoro::Task<void> CopyAsync();
    // The clipboard's text typed into the input fields, one line per field.
    QCoro::Task<void> PasteAsync();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void selectAll() { SelectAll(); }
    Q_INVOKABLE void clearSelection() { ClearSelection(); }
    void SelectAll();
    void ClearSelection();
    std::optional<Cell> SelectionAnchor() const { return m_selectionAnchor; }
    std::optional<Cell> SelectionEnd() const { return m_selectionEnd; }
    bool HasSelection() const { return m_selectionAnchor && m_selectionEnd; }

    TerminalTextInputClient& TextInputClient() { return m_textInputClient; }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    void sessionChanged();
    void emulatorChanged();
    void paletteNameChanged();
    void screenVersionChanged();
    void keyCommandChanged();
    void noticeChanged();
    void isInsertModeChanged();
    void guideModeChanged();
    void zoomChanged();
    void minimumFontSizeChanged();
    void layoutChanged();
    void selectionChanged();
    // The control changed the screen or the cursor itself (typing, an editing key, a paste, a
    // tap); the session, when set, has already taken the change in.
    void screenEdited();

protected:
    bool event(QEvent* event) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Says a notice kept as a message again after a language switch.
    void RetranslateNotice();
    // The font for one size on one paint device, with the letter spacing that makes every
    // character advance exactly one cell.
    struct RunFont {
        QFont font;
        double ascent = 0.0;
        double size = -1.0;
        double cellWidth = -1.0;
        qreal dpi = -1.0;
        double letterSpacing = 0.0;
    };

    // One row as last painted: the cells it shows and its picture, the device pixels of the
    // row's band (rows share no pixel: each pixel row belongs to the row whose cell fill
    // covers it).
    // A row drawn straight into the painter's picture has no picture of its own (onTarget):
    // its cells say what that picture shows.
    struct RowPicture {
        QList<keel::ScreenCell> cells;
        QImage image;
        QRect band;
        bool onTarget = false;
    };
    // What every row picture depends on besides its cells; another geometry redraws them all.
    struct PictureGeometry {
        QTransform deviceTransform;
        qreal devicePixelRatio = 1.0;
        QSize deviceSize;
        double originX = 0.0;
        double originY = 0.0;
        double cellWidth = 0.0;
        double cellHeight = 0.0;
        double fontSize = 0.0;
        const TerminalPalette* palette = nullptr;
        keel::ScreenSize screenSize{0, 0};
        bool operator==(const PictureGeometry&) const = default;
    };

    void Relayout();
    // After a screen change (a host record, a local edit): lays out again, then repaints the
    // rows that differ from what was painted and the cells the cursor left and entered.
    void ScreenChanged();
    void ScrollCursorIntoView(int cursorOffset, double width, double height);
    // The rectangle a change of the row or the cell repaints, in item coordinates; a little
    // larger than the cells, so that it holds every pixel drawn for them.
    QRect RowUpdateRect(int row) const;
    QRect CellUpdateRect(int offset) const;
    void UpdateCursorCell();
    const QList<keel::ScreenCell>& CurrentCells();

    void PaintRows(QPainter& painter, const QList<keel::ScreenCell>& cells, const PictureGeometry& geometry);
    // The painter's own picture where a row picture's pixels may be copied into it as they
    // are (a picture of the same pixels, no opacity, a clip of whole pixels); the clip then
    // in device pixels.
    static QImage* DirectTarget(QPainter& painter, const QRect& deviceRect, bool opaque, QRect* clip);
    // Where the pictures go: the rows' bands copied into the target within the clip.
    struct BandCopies {
        QImage* target = nullptr;
        QRect clip;
        std::vector<int> keptRows; // rows whose pictures stay, copied as they are
        std::vector<QRect> keptBands;
        std::vector<QRect> margins; // filled with the background, within the clip
        QRgb background = 0;
    };
    // Paints the rows' pictures anew, side by side on the row painters' threads and this one,
    // each thread copying the bands it painted (and those kept) into the target, if any.
    void PaintRowPictures(const QTransform& world, qreal ratio, const QList<keel::ScreenCell>& cells,
        const std::vector<int>& rows, const std::vector<QRect>& bands, const BandCopies& copies);
    // Where a row's text is copied from sprites instead of drawn by the painter.
    // placedRuns: the runs, by their index in the row, whose glyphs (PlacedGlyphs) or
    // reverse-image fill (PlacedFill) are in the picture already, written with its background;
    // run counts the runs drawn.
    static constexpr char PlacedGlyphs = 1;
    static constexpr char PlacedFill = 2;
    struct SpriteTarget {
        const GlyphSprites* sprites;
        QImage* image;
        GlyphSprites::Drawn drawn = GlyphSprites::Drawn::Copied;
        const std::vector<char>* placedRuns = nullptr;
        size_t run = 0;
    };
    // Fills the row's picture with the background and writes into it, in the same pass, the
    // fills and glyphs of the runs that nothing drawn before them can touch (runs to the right
    // of every fill, mark and checked glyph of the runs before); says which in placedRuns. When
    // every run's fill and glyphs are written so, their underlines and separators are too, and
    // *whole says the picture is done. False when it cannot (the picture is then filled by the
    // caller); *drawn is Missing when a sprite is not made yet.
    bool PlaceRowGlyphs(QImage& image, const QTransform& toPicture, const QList<keel::ScreenCell>& cells, int row,
        double ascent, const GlyphSprites& sprites, std::vector<char>& placedRuns, GlyphSprites::Drawn* drawn,
        bool* whole) const;
    // The lines of a run's marks, in the order they are drawn: its underline, then its column
    // separators; line(separator, pen width, line).
    template <typename LineFunction>
    void ForEachRunLine(qsizetype length, double x, double y, keel::DisplayAttribute attribute, bool underline,
        LineFunction&& line) const;
    // Paints the row's picture; with sprites, its text as sprites where that gives the same
    // pixels, else by the painter. False, the picture unfinished, when a sprite the row needs
    // is not made yet and the caller makes it (`sparesMissing`).
    bool PaintRowPicture(QImage& image, const QTransform& world, qreal ratio, const QList<keel::ScreenCell>& cells,
        int row, const QRect& band, const QFont& font, double ascent, const GlyphSprites* sprites,
        bool sparesMissing) const;
    // Makes the sprites a row's text needs; false when it cannot be drawn with them.
    bool MakeRowSprites(const QTransform& toDevice, const QList<keel::ScreenCell>& cells, int row, double ascent);
    // Each run of a row: cells of one colour, underline, inversion and separators.
    template <typename RunFunction>
    void ForEachRun(const QList<keel::ScreenCell>& cells, int row, int columns, RunFunction&& function) const;
    void DrawCursor(QPainter& painter, const QList<keel::ScreenCell>& cells, int cursorOffset);
    void DrawRow(QPainter& painter, const QList<keel::ScreenCell>& cells, int row, int columns, const QFont& font,
        double ascent, SpriteTarget* sprites = nullptr) const;
    void DrawRun(QPainter& painter, const QString& text, double x, double y, keel::DisplayAttribute attribute,
        bool inverted, bool underline, const QFont& font, double ascent, SpriteTarget* sprites = nullptr) const;
    // The text and background colours of a run.
    std::pair<QRgb, QRgb> RunColors(keel::DisplayAttribute attribute, bool inverted) const;
    void DrawOverlays(QPainter& painter, bool focused);
    const QFont& FontFor(QPaintDevice* device, double* ascent);

    void SyncInsertMode();
    void ApplyAction(keel::TerminalEmulator& emulator, TerminalKeyAction action);
    void SetNoticeFor(keel::EditResult result);
    void AfterLocalEdit();
    void SetSelection(std::optional<Cell> anchor, std::optional<Cell> end);
    void RestartBlink();
    void UpdateBlinkTimer();
    void OnBlinkTick();
    // Runs an input handler; an exception is reported, never let out of the event handler.
    template <typename Handler>
    bool Guarded(const char* what, Handler&& handler);

    // bindable
    QPointer<TerminalSessionViewModel> m_session;
    QList<QMetaObject::Connection> m_sessionConnections;
    keel::TerminalEmulator* m_emulator = nullptr;
    const TerminalPalette* m_palette;
    QString m_paletteName;
    int m_screenVersion = 0;
    QPointer<QObject> m_keyCommand;
    QString m_notice;
    // The message behind m_notice without a session; empty when plain text was set.
    platform::LocalizedMessage m_noticeMessage;
    bool m_isInsertMode = false;
    int m_guideMode = 0;
    double m_zoom = 1.0;
    double m_minimumFontSize = 0.0;

    // state
    QList<keel::ScreenToken> m_tokens;
    QTimer m_blinkTimer;
    TerminalTextInputClient m_textInputClient;
    double m_cellWidth = 0.0;
    double m_cellHeight = 0.0;
    double m_originX = 0.0;
    double m_originY = 0.0;
    std::optional<Cell> m_selectionAnchor;
    std::optional<Cell> m_selectionEnd;
    bool m_pointerPressed = false;
    std::optional<QPointF> m_panStart;
    int m_lastCursorOffset = -1;
    bool m_cursorVisible = true;
    bool m_attachedToWindow = false;
    QPointF m_offset;
    bool m_isPanMode = false;
    double m_fontSize = 14.0;
    RunFont m_runFont;
    GlyphSprites m_sprites;
    // The run font the sprites were learned for.
    RunFont m_spritesFont;
    std::vector<RowPicture> m_rowPictures;
    // Private copies of the row font for the threads that help paint rows.
    QFont m_helperFontsOf;
    std::vector<QFont> m_helperFonts;
    PictureGeometry m_pictureGeometry;
    // The screen's last snapshot, and its change count then: paints and change checks take a
    // snapshot only when the screen has changed since (the legends are found anew with it).
    QList<keel::ScreenCell> m_cells;
    std::optional<uint64_t> m_cellsChanges;
    // The cursor as last painted (offset, or -1), to repaint the cell it leaves.
    int m_paintedCursor = -1;
};

} // namespace vitrine

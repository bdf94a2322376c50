#pragma once
// The workspace window's layout, one job of the workspace: which of the left, right and bottom
// panels show and how large they are, whether the bottom panel lives in a window of its own, the
// focus mode that hides all three and brings back what showed, and the diagram's zoom. The panels
// are kept in the settings on every change (the zoom goes with the document); a stored size out
// of range gives way to the default.
//
//   layout.SetIsBottomPanelVisible(true);
//   layout.EnsureBottomHeight(); // tall enough for the rules and the findings
//
// UI thread only.

#include "keel/settings/app_settings.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT WorkspaceLayout : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace.")
    Q_PROPERTY(bool isLeftPanelVisible READ IsLeftPanelVisible WRITE SetIsLeftPanelVisible NOTIFY layoutChanged)
    Q_PROPERTY(bool isRightPanelVisible READ IsRightPanelVisible WRITE SetIsRightPanelVisible NOTIFY layoutChanged)
    Q_PROPERTY(bool isBottomPanelVisible READ IsBottomPanelVisible WRITE SetIsBottomPanelVisible NOTIFY layoutChanged)
    Q_PROPERTY(double leftPanelWidth READ LeftPanelWidth WRITE SetLeftPanelWidth NOTIFY layoutChanged)
    Q_PROPERTY(double rightPanelWidth READ RightPanelWidth WRITE SetRightPanelWidth NOTIFY layoutChanged)
    Q_PROPERTY(double bottomPanelHeight READ BottomPanelHeight WRITE SetBottomPanelHeight NOTIFY layoutChanged)
    Q_PROPERTY(
        bool isBottomPanelDetached READ IsBottomPanelDetached WRITE SetIsBottomPanelDetached NOTIFY layoutChanged)
    Q_PROPERTY(double leftColumnWidth READ LeftColumnWidth NOTIFY layoutChanged)
    Q_PROPERTY(double rightColumnWidth READ RightColumnWidth NOTIFY layoutChanged)
    Q_PROPERTY(double bottomRowHeight READ BottomRowHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool allPanelsHidden READ AllPanelsHidden NOTIFY layoutChanged)
    Q_PROPERTY(QString focusModeButtonText READ FocusModeButtonText NOTIFY layoutChanged)
    Q_PROPERTY(QString detachButtonText READ DetachButtonText NOTIFY layoutChanged)
    Q_PROPERTY(double zoomLevel READ ZoomLevel WRITE SetZoom NOTIFY zoomLevelChanged)
    Q_PROPERTY(QString zoomText READ ZoomText NOTIFY zoomLevelChanged)
    Q_PROPERTY(QString zoomToolTip READ ZoomToolTip NOTIFY zoomLevelChanged)
    Q_PROPERTY(vitrine::Command* toggleLeftPanelCommand READ ToggleLeftPanelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* toggleRightPanelCommand READ ToggleRightPanelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* toggleBottomPanelCommand READ ToggleBottomPanelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* showLeftPanelCommand READ ShowLeftPanelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* toggleFocusModeCommand READ ToggleFocusModeCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* zoomInCommand READ ZoomInCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* zoomOutCommand READ ZoomOutCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* resetZoomCommand READ ResetZoomCommand CONSTANT)

public:
    static constexpr double MaxPanelSize = 900;
    static constexpr double DefaultLeftPanelWidth = 272;
    static constexpr double DefaultRightPanelWidth = 300;
    static constexpr double DefaultBottomPanelHeight = 220;
    static constexpr double MinSidePanelWidth = 160;
    static constexpr double MinBottomPanelHeight = 38;
    static constexpr double CollapsedColumnWidth = 40;
    static constexpr double CollapsedRowHeight = 38;
    // The docked bottom panel is at least this high when it shows rules or findings.
    static constexpr double TallBottomPanelHeight = 380;
    static constexpr double MinZoom = 0.5;
    static constexpr double MaxZoom = 2.0;
    static constexpr double ZoomStep = 0.1;

    // clang-format off
    static constexpr const char* EnterFocusModeKey      = "Workspace.FocusMode.Enter";
    static constexpr const char* LeaveFocusModeKey      = "Workspace.FocusMode.Leave";
    static constexpr const char* DetachKey              = "Workspace.BottomPanel.Detach";
    static constexpr const char* AttachKey              = "Workspace.BottomPanel.Attach";
    static constexpr const char* ZoomTextKey            = "Workspace.Zoom.Text";                // {0} percent
    static constexpr const char* ZoomToolTipKey         = "Workspace.Zoom.ToolTip";             // {0} zoom text
    // clang-format on

    // Saves into the settings (none: the changes are not kept).
    explicit WorkspaceLayout(std::shared_ptr<SettingsService> settings, QObject* parent = nullptr);

    // Takes the stored layout in without storing it again.
    void Apply(const keel::AppSettings& settings);

    bool IsLeftPanelVisible() const { return m_isLeftPanelVisible; }
    void SetIsLeftPanelVisible(bool value) { SetLayoutField(m_isLeftPanelVisible, value); }
    bool IsRightPanelVisible() const { return m_isRightPanelVisible; }
    void SetIsRightPanelVisible(bool value) { SetLayoutField(m_isRightPanelVisible, value); }
    bool IsBottomPanelVisible() const { return m_isBottomPanelVisible; }
    void SetIsBottomPanelVisible(bool value) { SetLayoutField(m_isBottomPanelVisible, value); }
    double LeftPanelWidth() const { return m_leftPanelWidth; }
    void SetLeftPanelWidth(double value) { SetLayoutField(m_leftPanelWidth, value); }
    double RightPanelWidth() const { return m_rightPanelWidth; }
    void SetRightPanelWidth(double value) { SetLayoutField(m_rightPanelWidth, value); }
    double BottomPanelHeight() const { return m_bottomPanelHeight; }
    void SetBottomPanelHeight(double value) { SetLayoutField(m_bottomPanelHeight, value); }
    bool IsBottomPanelDetached() const { return m_isBottomPanelDetached; }
    void SetIsBottomPanelDetached(bool value) { SetLayoutField(m_isBottomPanelDetached, value); }
    double LeftColumnWidth() const { return m_isLeftPanelVisible ? m_leftPanelWidth : CollapsedColumnWidth; }
    double RightColumnWidth() const { return m_isRightPanelVisible ? m_rightPanelWidth : CollapsedColumnWidth; }
    double BottomRowHeight() const { return m_isBottomPanelVisible ? m_bottomPanelHeight : CollapsedRowHeight; }
    bool AllPanelsHidden() const { return !m_isLeftPanelVisible && !m_isRightPanelVisible && !m_isBottomPanelVisible; }
    QString FocusModeButtonText() const;
    QString DetachButtonText() const;
    // The value when minimum <= value <= 900, else the fallback.
    static double ValidPanelSize(double value, double fallback, double minimum);
    // Hides the three panels, or shows again those that showed before (all three when none did).
    void ToggleFocusMode();
    // The docked bottom panel made tall enough for the rules and the findings.
    void EnsureBottomHeight();

    double ZoomLevel() const { return m_zoomLevel; }
    // Rounded to two places (halves to even), kept within 0.5 and 2.0.
    void SetZoom(double value);
    void ZoomIn() { SetZoom(m_zoomLevel + ZoomStep); }
    void ZoomOut() { SetZoom(m_zoomLevel - ZoomStep); }
    void ResetZoom() { SetZoom(1.0); }
    QString ZoomText() const;
    QString ZoomToolTip() const;

    // The language changed: the texts are read again.
    void RefreshTexts();

    Command* ToggleLeftPanelCommand();
    Command* ToggleRightPanelCommand();
    Command* ToggleBottomPanelCommand();
    Command* ShowLeftPanelCommand();
    Command* ToggleFocusModeCommand();
    Command* ZoomInCommand();
    Command* ZoomOutCommand();
    Command* ResetZoomCommand();

Q_SIGNALS:
    void layoutChanged();
    void zoomLevelChanged();

private:
    template <typename T>
    void SetLayoutField(T& field, T value)
    {
        if (!SetField(field, value))
            return;
        Q_EMIT layoutChanged();
        Save();
    }
    void Save();

    std::shared_ptr<SettingsService> m_settings;
    bool m_isLeftPanelVisible = true;
    bool m_isRightPanelVisible = true;
    bool m_isBottomPanelVisible = true;
    double m_leftPanelWidth = DefaultLeftPanelWidth;
    double m_rightPanelWidth = DefaultRightPanelWidth;
    double m_bottomPanelHeight = DefaultBottomPanelHeight;
    bool m_isBottomPanelDetached = false;
    double m_zoomLevel = 1.0;
    struct Visibility {
        bool left;
        bool right;
        bool bottom;
    };
    std::optional<Visibility> m_rememberedVisibility;
    bool m_applying = false;
    Command* m_toggleLeftPanel = nullptr;
    Command* m_toggleRightPanel = nullptr;
    Command* m_toggleBottomPanel = nullptr;
    Command* m_showLeftPanel = nullptr;
    Command* m_toggleFocusMode = nullptr;
    Command* m_zoomIn = nullptr;
    Command* m_zoomOut = nullptr;
    Command* m_resetZoom = nullptr;
};

} // namespace vitrine

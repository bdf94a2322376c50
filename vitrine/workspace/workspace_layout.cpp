/*
 * Holds the panel and zoom state behind the workspace window. A panel setter that changes its
 * field emits layoutChanged and then calls Save, which writes the whole panel layout at once;
 * Apply runs the same setters with saving held back. Zoom has its own path through SetZoom and its
 * own signal, and does not reach Save. Focus mode and the commands go through these setters too.
 */
#include "vitrine/workspace/workspace_layout.h"

#include "platform/errors.h"
#include "vitrine/toolkit/key_text.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vitrine {
namespace {

Q_LOGGING_CATEGORY(layoutLog, "vitrine.workspace")

} // namespace

WorkspaceLayout::WorkspaceLayout(std::shared_ptr<SettingsService> settings, QObject* parent)
    : ViewModelBase(parent)
    , m_settings(std::move(settings))
{
}

void WorkspaceLayout::Apply(const keel::AppSettings& settings)
{
    // Makes Save return early. Without it the first changed setter would store a mix of loaded and
    // not yet loaded values. layoutChanged still goes out meanwhile.
    m_applying = true;
    SetIsLeftPanelVisible(settings.WorkspaceLeftPanelVisible());
    SetIsRightPanelVisible(settings.WorkspaceRightPanelVisible());
    SetIsBottomPanelVisible(settings.WorkspaceBottomPanelVisible());
    SetLeftPanelWidth(ValidPanelSize(settings.WorkspaceLeftPanelWidth(), DefaultLeftPanelWidth, MinSidePanelWidth));
    SetRightPanelWidth(ValidPanelSize(settings.WorkspaceRightPanelWidth(), DefaultRightPanelWidth, MinSidePanelWidth));
    SetBottomPanelHeight(
        ValidPanelSize(settings.WorkspaceBottomPanelHeight(), DefaultBottomPanelHeight, MinBottomPanelHeight));
    SetIsBottomPanelDetached(settings.WorkspaceBottomPanelDetached());
    m_applying = false;
}

double WorkspaceLayout::ValidPanelSize(double value, double fallback, double minimum)
{
    // Both bounds are inclusive, and NaN fails the comparison: a left width of 160 stays, 950
    // becomes 272.
    return value >= minimum && value <= MaxPanelSize ? value : fallback;
}

void WorkspaceLayout::Save()
{
    if (m_applying || !m_settings)
        return;
    // Copied to locals so that the lambda captures plain values and not this object.
    const bool left = m_isLeftPanelVisible;
    const bool right = m_isRightPanelVisible;
    const bool bottom = m_isBottomPanelVisible;
    const double leftWidth = m_leftPanelWidth;
    const double rightWidth = m_rightPanelWidth;
    const double bottomHeight = m_bottomPanelHeight;
    const bool detached = m_isBottomPanelDetached;
    try {
        m_settings->Change([=](const keel::AppSettings& s) {
            return s.WithWorkspaceLeftPanelVisible(left)
                .WithWorkspaceRightPanelVisible(right)
                .WithWorkspaceBottomPanelVisible(bottom)
                .WithWorkspaceLeftPanelWidth(leftWidth)
                .WithWorkspaceRightPanelWidth(rightWidth)
                .WithWorkspaceBottomPanelHeight(bottomHeight)
                .WithWorkspaceBottomPanelDetached(detached);
        });
    } catch (const platform::Error& error) {
        // The new layout stays in effect in memory; the next change tries to save again.
        qCWarning(layoutLog) << "the layout could not be saved:" << error.TechnicalText();
    }
}

QString WorkspaceLayout::FocusModeButtonText() const
{
    return Text(Latin1(AllPanelsHidden() ? LeaveFocusModeKey : EnterFocusModeKey));
}

QString WorkspaceLayout::DetachButtonText() const
{
    return Text(Latin1(m_isBottomPanelDetached ? AttachKey : DetachKey));
}

void WorkspaceLayout::ToggleFocusMode()
{
    if (!AllPanelsHidden()) {
        // Recorded before the setters below overwrite the fields. At least one panel shows here,
        // so what is remembered always brings something back.
        m_rememberedVisibility = Visibility{m_isLeftPanelVisible, m_isRightPanelVisible, m_isBottomPanelVisible};
        SetIsLeftPanelVisible(false);
        SetIsRightPanelVisible(false);
        SetIsBottomPanelVisible(false);
        return;
    }
    // Nothing is remembered when the panels were hidden one by one or loaded hidden from the
    // settings; then all three show.
    const Visibility shown = m_rememberedVisibility.value_or(Visibility{true, true, true});
    m_rememberedVisibility.reset();
    SetIsLeftPanelVisible(shown.left);
    SetIsRightPanelVisible(shown.right);
    SetIsBottomPanelVisible(shown.bottom);
}

void WorkspaceLayout::EnsureBottomHeight()
{
    // A height of 220 becomes 380, while 500 stays. A hidden panel gets the height too, but keeps
    // its collapsed row until shown.
    if (!m_isBottomPanelDetached && m_bottomPanelHeight < TallBottomPanelHeight)
        SetBottomPanelHeight(TallBottomPanelHeight);
}

void WorkspaceLayout::SetZoom(double value)
{
    // nearbyint rounds halves to even under the default rounding mode.
    const double rounded = std::nearbyint(value * 100.0) / 100.0;
    // Rounding keeps repeated steps from drifting: 1.1 + 0.1 is stored as 1.2. At 2.0 another step
    // is clamped back to 2.0 and emits nothing.
    if (!SetField(m_zoomLevel, std::clamp(rounded, MinZoom, MaxZoom)))
        return;
    Q_EMIT zoomLevelChanged();
}

QString WorkspaceLayout::ZoomText() const
{
    // A bare cast would cut 1.15 * 100 down to 114, as the product lies just below 115.
    return FormatText(Latin1(ZoomTextKey), int(std::lround(m_zoomLevel * 100.0)));
}

QString WorkspaceLayout::ZoomToolTip() const
{
    return FormatText(Latin1(ZoomToolTipKey), ZoomText());
}

void WorkspaceLayout::RefreshTexts()
{
    // The button texts hang on the first signal and the zoom texts on the second; no field
    // changes, so nothing is saved.
    Q_EMIT layoutChanged();
    Q_EMIT zoomLevelChanged();
}

// --- Commands ---------------------------------------------------------------------------------

Command* WorkspaceLayout::ToggleLeftPanelCommand()
{
    // Visibility is read when the command runs, and the setter takes care of signal and saving.
    return EnsureCommand(m_toggleLeftPanel, [this](const QVariant&) { SetIsLeftPanelVisible(!IsLeftPanelVisible()); });
}

Command* WorkspaceLayout::ToggleRightPanelCommand()
{
    return EnsureCommand(
        m_toggleRightPanel, [this](const QVariant&) { SetIsRightPanelVisible(!IsRightPanelVisible()); });
}

Command* WorkspaceLayout::ToggleBottomPanelCommand()
{
    return EnsureCommand(
        m_toggleBottomPanel, [this](const QVariant&) { SetIsBottomPanelVisible(!IsBottomPanelVisible()); });
}

Command* WorkspaceLayout::ShowLeftPanelCommand()
{
    // With the panel already visible this neither signals nor saves.
    return EnsureCommand(m_showLeftPanel, [this](const QVariant&) { SetIsLeftPanelVisible(true); });
}

Command* WorkspaceLayout::ToggleFocusModeCommand()
{
    return EnsureCommand(m_toggleFocusMode, [this](const QVariant&) { ToggleFocusMode(); });
}

Command* WorkspaceLayout::ZoomInCommand()
{
    return EnsureCommand(m_zoomIn, [this](const QVariant&) { ZoomIn(); });
}

Command* WorkspaceLayout::ZoomOutCommand()
{
    return EnsureCommand(m_zoomOut, [this](const QVariant&) { ZoomOut(); });
}

Command* WorkspaceLayout::ResetZoomCommand()
{
    return EnsureCommand(m_resetZoom, [this](const QVariant&) { ResetZoom(); });
}

} // namespace vitrine

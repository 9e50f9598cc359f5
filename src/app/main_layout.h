#pragma once

// Layout of the main window in twips, as it follows the window's size.

namespace corvatrix {

inline constexpr double kTwipsPerPixel = 15.0;
inline int twipsToPixels(double twips) { return static_cast<int>(twips / kTwipsPerPixel + 0.5); }
inline double pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// Outer size of the window and its minimum, and the client area of the design.
inline constexpr double kMinOuterWidth = 14070;
inline constexpr double kMinOuterHeight = 9885;
inline constexpr double kDesignClientWidth = 13830;
inline constexpr double kDesignClientHeight = 9195;
// Frame and caption around the client area.
inline constexpr double kFrameWidth = kMinOuterWidth - kDesignClientWidth;
inline constexpr double kFrameHeight = kMinOuterHeight - kDesignClientHeight;

struct TwipRect {
    double left = 0, top = 0, width = 0, height = 0;
};

struct MainLayoutInput {
    double outerWidth = kMinOuterWidth;
    double outerHeight = kMinOuterHeight;
    double toolbarHeight = 360;
    double statusHeight = 255;
    double tabStrip1Width = 4095;
    double txtSelectedHostWidth = 4095;
    double listView2Top = 0;
    double listView2Height = 0;
    bool majorVersion6 = false;
};

struct MainLayout {
    bool applyVersion6Tops = false;  // tab strips and filter row at 500, page frames at 980
    double tabStrip1Height = 0;
    double posFrame0Height = 0;
    double listView1Height = 0;
    double tabStrip2Height = 0;
    double tabStrip2Width = 0;
    double mainFrameHeight = 0;
    double mainFrameWidth = 0;
    double eventListHeight = 0;
    double eventListWidth = 0;
    double picture1Height = 0;
    double picture1Width = 0;
    double lblEventDetailTop = 0;
    double txtSelectedHostLeft = 0;
    double eventColumnWidth = 0;  // each column of an event list but the last
    // The window's size after the minimum rule; equal to the input when it was large enough.
    double newOuterWidth = 0;
    double newOuterHeight = 0;
};

inline constexpr int kEventListColumns = 8;

// Each column but the last: (list width / (columns - 1)) - 100.
inline double eventColumnWidth(double listWidth, int columns = kEventListColumns)
{
    return listWidth / (columns - 1) - 100;
}

inline MainLayout computeMainLayout(const MainLayoutInput& in)
{
    MainLayout out;
    out.applyVersion6Tops = in.majorVersion6;
    out.tabStrip1Height = in.outerHeight - 1200 - in.toolbarHeight;
    out.posFrame0Height = out.tabStrip1Height - in.statusHeight - 300;
    out.listView1Height = out.posFrame0Height - 1;
    out.tabStrip2Height = out.tabStrip1Height;
    out.tabStrip2Width = in.outerWidth - in.tabStrip1Width - 50;
    out.mainFrameHeight = out.posFrame0Height;
    out.mainFrameWidth = out.tabStrip2Width - 100;
    out.eventListHeight = out.listView1Height;
    out.eventListWidth = out.mainFrameWidth;
    out.picture1Height = out.listView1Height;
    out.picture1Width = out.mainFrameWidth;
    out.lblEventDetailTop = in.listView2Top + in.listView2Height;
    // The host field keeps its width and a 200-twip margin to the right edge of
    // the client area: the outer width also counts the frame, which the box
    // would otherwise run under.
    out.txtSelectedHostLeft = in.outerWidth - kFrameWidth - in.txtSelectedHostWidth - 200;
    out.eventColumnWidth = eventColumnWidth(out.eventListWidth);
    out.newOuterWidth = in.outerWidth < kMinOuterWidth ? kMinOuterWidth : in.outerWidth;
    out.newOuterHeight = in.outerHeight < kMinOuterHeight ? kMinOuterHeight : in.outerHeight;
    return out;
}

}  // namespace corvatrix

#include "main/platform/window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "main/fonts.h"
#include "main/platform/frame_input.h"
#include "main/platform/keyboard_navigation.h"

namespace dorva {
namespace {

// The longest the loop sleeps without drawing: results of jobs show within this time.
constexpr Uint32 frame_interval_ms = 250;

// How often one frame is laid out again for glyphs its texts lacked before it is drawn anyway.
// Finding a new character takes two passes; text shown by the new glyphs may need more.
constexpr int kMaxLayouts = 6;

std::string sdl_error(std::string_view what) {
  return std::string(what) + ": " + SDL_GetError();
}

// Pixels per logical point: above 1 on a scaled Wayland output.
float display_scale(SDL_Window* window) {
  int w = 0, h = 0, pixels_w = 0, pixels_h = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GL_GetDrawableSize(window, &pixels_w, &pixels_h);
  return w > 0 && pixels_w > 0 ? static_cast<float>(pixels_w) / static_cast<float>(w) : 1.0f;
}

// The frame's drawing as bytes: two frames with the same bytes put the same pixels on screen.
std::string drawing_of(const ImDrawData& data) {
  std::string bytes;
  const auto add = [&](const void* p, std::size_t n) {
    bytes.append(static_cast<const char*>(p), n);
  };
  add(&data.DisplayPos, sizeof data.DisplayPos);
  add(&data.DisplaySize, sizeof data.DisplaySize);
  add(&data.FramebufferScale, sizeof data.FramebufferScale);
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    add(list.VtxBuffer.Data, list.VtxBuffer.size_in_bytes());
    add(list.IdxBuffer.Data, list.IdxBuffer.size_in_bytes());
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      add(&cmd.ClipRect, sizeof cmd.ClipRect);
      add(&cmd.TextureId, sizeof cmd.TextureId);
      add(&cmd.VtxOffset, sizeof cmd.VtxOffset);
      add(&cmd.IdxOffset, sizeof cmd.IdxOffset);
      add(&cmd.ElemCount, sizeof cmd.ElemCount);
      const bool has_callback = cmd.UserCallback != nullptr;
      add(&has_callback, sizeof has_callback);
    }
  }
  return bytes;
}

// Everything the shell opened, closed in reverse order whatever way the run ends.
struct Shell {
  bool sdl = false;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool imgui = false, imgui_sdl = false, imgui_gl = false;

  ~Shell() {
    if (imgui_gl)
      ImGui_ImplOpenGL3_Shutdown();
    if (imgui_sdl)
      ImGui_ImplSDL2_Shutdown();
    if (imgui)
      ImGui::DestroyContext();
    if (gl)
      SDL_GL_DeleteContext(gl);
    if (window)
      SDL_DestroyWindow(window);
    if (sdl)
      SDL_Quit();
  }
};

}  // namespace

std::expected<void, std::string> run_window(const WindowOptions& options,
                                            const std::function<FrameUpdate()>& create) {
  SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
  // A desktop session's window only: SDL would otherwise fall back to drawing off screen when
  // there is no display. SDL 2 tries X11 first; a Wayland session gets a native window. A driver
  // the user chose is left alone.
  if (!std::getenv("SDL_VIDEODRIVER")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                std::getenv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11,wayland");
  }
  // A launcher is an ordinary desktop window: keep the compositor and the screen saver.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");

  Shell shell;
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return std::unexpected(sdl_error("no display to open a window on"));
  shell.sdl = true;

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  shell.window = SDL_CreateWindow(
      options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, options.width,
      options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!shell.window)
    return std::unexpected(sdl_error("cannot open the window"));
  SDL_SetWindowMinimumSize(shell.window, options.min_width, options.min_height);

  shell.gl = SDL_GL_CreateContext(shell.window);
  if (!shell.gl)
    return std::unexpected(sdl_error("cannot create the OpenGL context"));
  SDL_GL_MakeCurrent(shell.window, shell.gl);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  shell.imgui = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the toolkit's state is kept between runs
  io.LogFilename = nullptr;
  enable_keyboard_navigation(io);

  if (!ImGui_ImplSDL2_InitForOpenGL(shell.window, shell.gl)) {
    return std::unexpected("cannot start the toolkit's window backend");
  }
  shell.imgui_sdl = true;
  if (!ImGui_ImplOpenGL3_Init("#version 150")) {
    return std::unexpected("cannot start the toolkit's OpenGL renderer");
  }
  shell.imgui_gl = true;

  float scale = display_scale(shell.window);
  TextFonts fonts(*io.Fonts, scale);
  // The renderer keeps the atlas as a texture; the pixels need not stay in memory as well.
  const auto upload_fonts = [&] {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    io.Fonts->ClearTexData();
  };
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  io.Fonts->ClearTexData();

  const FrameUpdate frame = create();

  FrameInput input(SDL_GetWindowID(shell.window));
  std::string shown;  // the drawing on the screen, see `drawing_of`
  int layouts = 0;    // of the frame being made
  bool focus_moving = false;
  for (;;) {
    // Sleep until input arrives or the interval ends. Events held back for this frame, a frame
    // laid out again or keyboard focus still moving need no wait.
    const bool at_once = input.holds_events() || layouts > 0 || focus_moving;
    const FrameInput::Handed handed = input.hand_over(at_once ? 0 : frame_interval_ms);
    if (handed.quit)
      break;
    if (handed.window_changed)
      shown.clear();  // the window system may have lost what was shown

    // Moved to an output with another scale: rasterise the text again.
    if (const float now = display_scale(shell.window); now != scale) {
      scale = now;
      fonts.set_scale(scale);
      upload_fonts();
    }

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    input.apply_to(io);
    focus_moving = new_frame_with_keyboard_navigation();
    frame();
    ImGui::Render();

    // Texts with characters the atlas lacked: load them and make the frame again before drawing.
    if (layouts < kMaxLayouts) {
      const FontChange change = fonts.load_missing(*ImGui::GetDrawData());
      if (change == FontChange::kAtlas)
        upload_fonts();
      if (change != FontChange::kNone) {
        ++layouts;
        continue;
      }
    }
    layouts = 0;

    // Most idle frames draw exactly what is already shown: skip the rendering then, which is
    // most of an idle launcher's work (all of it with software OpenGL).
    std::string drawing = drawing_of(*ImGui::GetDrawData());
    if (drawing == shown)
      continue;
    shown = std::move(drawing);

    int pixels_w = 0, pixels_h = 0;
    SDL_GL_GetDrawableSize(shell.window, &pixels_w, &pixels_h);
    glViewport(0, 0, pixels_w, pixels_h);
    const ImVec4 clear = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(clear.x, clear.y, clear.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(shell.window);
  }
  return {};
}

}  // namespace dorva

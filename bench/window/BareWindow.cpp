// The anchor of the window figures: a bare SDL window of the same size, with SDL's default
// renderer (what any SDL program gets), cleared and presented every frame at the display's
// rate (60 a second, slept out as the game does when vsync does not hold it back).
//
//   bare_window [--frames N]   N frames and out (no limit by default)

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    long frames = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::strtol(argv[i + 1], nullptr, 10);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("Bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return 1;
    const uint64_t freq = SDL_GetPerformanceFrequency(), period = freq / 60;
    uint64_t last = 0;
    bool running = true;
    for (long n = 0; running && (frames < 0 || n < frames); ++n) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) running = false;
        }
        SDL_SetRenderDrawColor(renderer, 40, 60, 90, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        uint64_t now = SDL_GetPerformanceCounter();
        if (last != 0 && now - last < period) SDL_Delay(static_cast<Uint32>((period - (now - last)) * 1000 / freq));
        last = SDL_GetPerformanceCounter();
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

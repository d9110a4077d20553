/* Preloaded into a program under the window benchmark: counts the frames it
 * presents (SDL_GL_SwapWindow for Quillora, glXSwapBuffers for a GLUT
 * program) and keeps the count in the file named by SWAP_COUNT_FILE. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static unsigned long presented;

static void note_present(void) {
  static int fd = -2;
  if (fd == -2) {
    const char* path = getenv("SWAP_COUNT_FILE");
    fd = path != NULL ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  }
  ++presented;
  if (fd < 0) return;
  char text[32];
  const int n = snprintf(text, sizeof text, "%-20lu\n", presented);
  if (pwrite(fd, text, (size_t)n, 0) < 0) return;
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  note_present();
  real(window);
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  static void (*real)(void*, unsigned long);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "glXSwapBuffers");
  note_present();
  real(display, drawable);
}

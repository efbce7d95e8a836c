/*
 * Keeps one multisampled framebuffer, built from a colour and a depth-stencil renderbuffer, and
 * remakes it when the requested size or sample count differs from the stored one. Begin and
 * Resolve bracket a frame's drawing, and bound_ carries Begin's outcome to Resolve, so a caller
 * can run Resolve whether or not Begin succeeded. A GL context must be current throughout, for the
 * destructor too.
 */
#include "engine/render/MsaaTarget.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {

MsaaTarget::~MsaaTarget() { Release(); }

void MsaaTarget::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
    width_ = height_ = samples_ = 0;
}

bool MsaaTarget::Begin(int width, int height, int samples) {
    bound_ = false;
    // Nothing clears failed_, so after one refusal later calls return here at once instead of
    // retrying and logging again with each frame.
    if (samples <= 0 || width <= 0 || height <= 0 || failed_) {
        if (fbo_) Release();
        return false;
    }
    if (!fbo_ || width != width_ || height != height_ || samples != samples_) {
        Release();
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = std::min(samples, std::max(0, int(most)));
        if (samples <= 0) {
            failed_ = true;
            return false;
        }
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            log::Warning("[Render]", "multisampled frame buffer incomplete (" + std::to_string(status) +
                                         "); drawing without multisampling");
            Release();
            failed_ = true;
            return false;
        }
        width_ = width;
        height_ = height;
        samples_ = samples;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    bound_ = true;
    return true;
}

void MsaaTarget::Resolve() {
    if (!bound_) return;
    bound_ = false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test clips blits too, so a leftover clip rectangle would keep part of the window
    // from being updated. Both rectangles are the same size because a multisampled blit cannot
    // scale, and depth stays behind.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace engine

// Turns its object towards the main camera after each frame's movement, for effects drawn as
// flat shapes. The object's forward (+z) points from the camera to the object, so a shape whose
// front looks down -z (the quad) shows that front to the camera. Upright billboards turn about
// world up only and keep their up on it; full ones face the camera exactly, up as near world up
// as that allows.
#pragma once

#include "engine/core/component.h"

namespace eng {

class Billboard : public Component {
 public:
  // True (the default): fully facing the camera; false: upright, turning about world up only.
  bool faceCamera() const { return face_camera_; }
  void SetFaceCamera(bool value) { face_camera_ = value; }

  // Turns the object now; nothing when there is no main camera or it sits on the object (or,
  // upright, straight above or below it).
  void Face();

  void LateUpdate() override { Face(); }
  void ReadProperties(const PropertyReader& props) override;  // "faceCamera"

 private:
  bool face_camera_ = true;
};

}  // namespace eng

#pragma once
// The version manifest check and the installer download. Nothing is checked yet.

class UpdateService {
 public:
  UpdateService() = default;
};

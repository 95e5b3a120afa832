// Halo: a ring of dots around the centre that opens up when the music is loud.
(declare init
  (set $numParticles 48)
  (set $useAspect 1)
  (set $useBlendType 1))
(declare newFrame
  (set $spin (+ $spin 0.01)))
(declare particle
  (cart $x $y (+ 0.12 (* 0.3 $midPeak)) (+ $spin (* $particle (/ (* 2 $pi) 48))))
  (set $size 0.007)
  (set $fade 0.3))

// Bubbles: round blobs of many sizes rising and wobbling.
(declare init
  (set $numParticles 40)
  (set $useAspect 1)
  (set $useBlendType 2)
  (set $relativeTime 1))
(declare particle
  (set $seed (wrap (* (sin (* (+ $particle 1) 19.19)) 1234.5678)))
  (set $y (- 0.65 (* (wrap (+ (* $time 0.15 (+ 0.6 $seed)) $seed)) 1.3)))
  (set $x (+ (* (- $seed 0.5) 1.6) (* 0.02 (sin (+ (* $time 3) (* $seed 9))))))
  (set $size (+ 0.01 (* $seed 0.02)))
  (set $fade 0.4))
